#include "scheme/scheme_block.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <new>

#include "scheme/scheme.h"

namespace quillon {

namespace {

constexpr unsigned char kMagic[4] = {0x0D, 0x0F, 0x3E, 0x03};
constexpr size_t kHeaderBytes = 8;
// A scheme text is about a hundred bytes (twelve colours, a face name of at most 31 bytes
// and a size). A larger stored length is damage, refused before anything is inflated, so
// that a small file cannot make the start inflate up to twice a gigabyte.
constexpr uint32_t kMaxStoredLength = kMaxSchemeBlockData;
// Output is produced in steps of this size, so memory follows the real data.
constexpr size_t kInflateStep = 16 * 1024;

void AppendLittleEndian32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

uint32_t ReadLittleEndian32(std::string_view bytes) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  return value;
}

}  // namespace

std::string PackSchemeBlock(std::string_view data) {
  if (data.size() > kMaxStoredLength) return {};
  const auto length = static_cast<uint32_t>(data.size());
  std::string block;
  try {
    block.reserve(kHeaderBytes + data.size() + data.size() / 1000 + 1024);
  } catch (const std::bad_alloc&) {
    return {};
  }
  block.append(reinterpret_cast<const char*>(kMagic), sizeof kMagic);
  AppendLittleEndian32(block, length);
  if (data.empty()) return block;

  uLongf room = data.size() + data.size() / 1000 + 1024;
  block.resize(kHeaderBytes + room);
  const int result =
      compress2(reinterpret_cast<Bytef*>(block.data() + kHeaderBytes), &room,
                reinterpret_cast<const Bytef*>(data.data()), data.size(), Z_DEFAULT_COMPRESSION);
  if (result != Z_OK) return {};
  block.resize(kHeaderBytes + room);
  return block;
}

std::string UnpackSchemeBlock(std::string_view block) {
  if (block.size() < kHeaderBytes) return {};
  if (block.substr(0, 4) != std::string_view(reinterpret_cast<const char*>(kMagic), 4)) return {};
  const uint32_t length = ReadLittleEndian32(block.substr(4, 4));
  if (length < 1 || length > kMaxStoredLength) return {};
  const size_t room = 2 * static_cast<size_t>(length);

  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return {};
  const std::string_view input = block.substr(kHeaderBytes);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  stream.avail_in = static_cast<uInt>(input.size());
  // A scheme file is small; a block whose stream alone passes 4 GiB is not one.
  const bool input_fits = input.size() == stream.avail_in;

  std::string out;
  std::array<unsigned char, kInflateStep> step;
  int result = Z_OK;
  while (input_fits) {
    // The last call may get no room at all: the stream can still end on its Adler-32.
    const size_t left = room - out.size();
    stream.next_out = step.data();
    stream.avail_out = static_cast<uInt>(left < step.size() ? left : step.size());
    const uInt offered = stream.avail_out;
    result = inflate(&stream, Z_NO_FLUSH);
    if (result != Z_OK && result != Z_STREAM_END) break;
    try {
      out.append(reinterpret_cast<const char*>(step.data()), offered - stream.avail_out);
    } catch (const std::bad_alloc&) {
      result = Z_MEM_ERROR;
      break;
    }
    if (result == Z_STREAM_END) break;
  }
  inflateEnd(&stream);
  if (!input_fits || result != Z_STREAM_END) return {};
  return out;
}

std::string_view DefaultSchemeBlock() {
  static const std::string block = PackSchemeBlock(DefaultSchemeText());
  return block;
}

}  // namespace quillon
