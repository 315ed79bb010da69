/*
 * Tests the scheme block format. It pins the built-in block's text and size, and checks that
 * packing equals zlib's compress2 at the default level and round-trips. It checks that unpacking
 * accepts streams from a differently configured writer. Unpacking must refuse a wrong magic,
 * stored lengths outside 1..65536, cut or checksum-damaged streams, and output beyond twice the
 * stored length. One test unpacks in a child process under an address-space limit, so a
 * reservation sized from the stored length would fail there.
 */
#include "scheme/scheme_block.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "scheme/scheme.h"

namespace quillon {
namespace {

// Four magic bytes, then the length low byte first. A different magic can be passed to test
// refusal.
std::string Header(uint32_t length, std::string_view magic = "\x0D\x0F\x3E\x03") {
  std::string out(magic);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
  return out;
}

std::string Compress(std::string_view data, int level) {
  // compressBound gives room for any input, so compress2 cannot run out of space. room is then
  // shrunk to the bytes actually written.
  uLongf room = compressBound(data.size());
  std::string out(room, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &room,
                      reinterpret_cast<const Bytef*>(data.data()), data.size(), level),
            Z_OK);
  out.resize(room);
  return out;
}

// Another writer: small window and memory, filtered strategy, fed in pieces with a flush
// in the middle, so the stream has several blocks.
std::string CompressInSteps(std::string_view data) {
  z_stream s{};
  // Level 1, window bits 10, memory level 1 and Z_FILTERED all differ from the packer's settings,
  // so the reader is shown not to depend on them.
  EXPECT_EQ(deflateInit2(&s, 1, Z_DEFLATED, 10, 1, Z_FILTERED), Z_OK);
  std::string out;
  unsigned char buffer[64];
  // Feeds 10 bytes a step, and pos runs up to the size inclusive so that the last step carries
  // Z_FINISH. For the 102-byte text the steps start at 0, 10, ..., 100, and the last holds 2
  // bytes. For a size that is a multiple of 10, the last step has no input.
  for (size_t pos = 0; pos <= data.size(); pos += 10) {
    const size_t n = std::min<size_t>(10, data.size() - std::min(pos, data.size()));
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + pos));
    s.avail_in = static_cast<uInt>(n);
    const bool last = pos + 10 > data.size();
    const int flush = last ? Z_FINISH : (pos == 50 ? Z_FULL_FLUSH : Z_NO_FLUSH);
    do {
      s.next_out = buffer;
      s.avail_out = sizeof buffer;
      deflate(&s, flush);
      // The loop repeats while the 64-byte buffer comes back full, since deflate may still hold
      // output.
      out.append(reinterpret_cast<char*>(buffer), sizeof buffer - s.avail_out);
    } while (s.avail_out == 0);
  }
  deflateEnd(&s);
  return out;
}

TEST(SchemeBlockTest, DefaultBlockIsThePackedDefaultText) {
  const std::string text = DefaultSchemeText();
  EXPECT_EQ(text,
            "65535,65280,33023,8429696,16711935,2499614,255,2499614,8421504,16777215,16744576,"
            "16776960\r\nFixedsys,12");
  EXPECT_EQ(text.size(), 102u);
  EXPECT_EQ(DefaultSchemeBlock().size(), 90u);
  EXPECT_EQ(DefaultSchemeBlock().substr(0, 8), Header(102));
  EXPECT_EQ(UnpackSchemeBlock(DefaultSchemeBlock()), text);
}

TEST(SchemeBlockTest, PackRoundTrips) {
  EXPECT_EQ(PackSchemeBlock(""), Header(0));
  std::string big;
  for (int i = 0; i < 5000; ++i) big += std::to_string(i * 7919) + ",";
  for (const std::string& data : {std::string("x"), std::string("\0\xFF\r\n", 4), big}) {
    const std::string block = PackSchemeBlock(data);
    ASSERT_FALSE(block.empty());
    EXPECT_EQ(block.substr(0, 8), Header(static_cast<uint32_t>(data.size())));
    EXPECT_EQ(block.substr(8), Compress(data, Z_DEFAULT_COMPRESSION));
    EXPECT_EQ(UnpackSchemeBlock(block), data);
  }
}

TEST(SchemeBlockTest, Unpack) {
  const std::string text = DefaultSchemeText();
  const std::string stream = Compress(text, Z_DEFAULT_COMPRESSION);
  std::string bad_check = stream;
  // Flipping the low bit of the last byte damages the Adler-32 trailer.
  bad_check.back() = static_cast<char>(bad_check.back() ^ 1);
  struct Case {
    const char* name;
    std::string block;
    std::string data;  // empty: the block is refused
  };
  const Case cases[] = {
      {"level 9", Header(102) + Compress(text, 9), text},
      {"several steps", Header(102) + CompressInSteps(text), text},
      {"length exactly half the data", Header(51) + stream, text},
      {"length below half the data", Header(50) + stream, ""},
      {"length above the data", Header(1000) + stream, text},
      {"largest length", Header(65536) + stream, text},
      {"length past the bound", Header(65537) + stream, ""},
      {"length of the old bound", Header(1073741823) + stream, ""},
      {"length all ones", Header(0xFFFFFFFF) + stream, ""},
      {"length 0", Header(0) + stream, ""},
      {"header of empty data", Header(0), ""},
      {"bytes after the stream", Header(102) + stream + "trailing junk", text},
      {"truncated stream", Header(102) + stream.substr(0, stream.size() - 5), ""},
      {"stream cut before its checksum", Header(102) + stream.substr(0, stream.size() - 4), ""},
      {"checksum mismatch", Header(102) + bad_check, ""},
      {"header only", Header(102), ""},
      {"wrong magic", Header(102, "\x0D\x0F\x3E\x04") + stream, ""},
      {"shorter than the header", Header(102).substr(0, 7), ""},
      {"raw deflate without zlib header", Header(102) + stream.substr(2), ""},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(UnpackSchemeBlock(c.block), c.data) << c.name;
}

// Runs in a child: limits the address space to what the process has plus 256 MiB, then
// unpacks a block whose stored length is refused before anything is inflated.
[[noreturn]] void UnpackWithHugeLengthUnderMemoryLimit() {
  long pages = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  // The first statm field is the program's size in pages. The limit is that in bytes plus 256 MiB,
  // far below the roughly 2 GiB that twice 1073741823 would need.
  const rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (256u << 20);
  const rlimit r{limit, limit};
  // Exit code 2 marks a failed setup, kept apart from 0 (refused) and 1 (unpacked).
  if (pages == 0 || setrlimit(RLIMIT_AS, &r) != 0) std::_Exit(2);
  const std::string text = DefaultSchemeText();
  const std::string block = Header(1073741823) + Compress(text, Z_DEFAULT_COMPRESSION);
  std::_Exit(UnpackSchemeBlock(block).empty() ? 0 : 1);
}

TEST(SchemeBlockTest, HugeStoredLengthReservesNothingUpFront) {
  EXPECT_EXIT(UnpackWithHugeLengthUnderMemoryLimit(), testing::ExitedWithCode(0), "");
}

TEST(SchemeBlockTest, DataPastTwiceTheStoredLengthIsRefused) {
  // 96 KiB of zeros squeeze into a few hundred bytes; a stored length of 32 KiB allows only
  // 64 KiB.
  const std::string zeros(96u << 10, '\0');
  const std::string stream = Compress(zeros, 9);
  EXPECT_EQ(UnpackSchemeBlock(Header(32u << 10) + stream), "");
  // 48 KiB stored allows exactly 96 KiB, so the stream ends with all its data.
  EXPECT_EQ(UnpackSchemeBlock(Header(48u << 10) + stream), zeros);
  // A stream that would inflate to 16 MiB stops at twice the largest stored length.
  const std::string bomb = Compress(std::string(16u << 20, '\0'), 9);
  // Room is 2 × 65536 = 128 KiB. Inflate reaches it without Z_STREAM_END, so nothing is returned.
  EXPECT_EQ(UnpackSchemeBlock(Header(kMaxSchemeBlockData) + bomb), "");
}

TEST(SchemeBlockTest, DataLongerThanTheBoundIsNotPacked) {
  // The bound is enforced at packing too, since unpacking would refuse a header with this length.
  EXPECT_EQ(PackSchemeBlock(std::string(kMaxSchemeBlockData + 1, 'x')), "");
  const std::string largest(kMaxSchemeBlockData, 'x');
  EXPECT_EQ(UnpackSchemeBlock(PackSchemeBlock(largest)), largest);
}

}  // namespace
}  // namespace quillon
