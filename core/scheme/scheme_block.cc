#include "scheme/scheme_block.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <new>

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

constexpr unsigned char kDefaultBlock[] = {
    0x0D, 0x0F, 0x3E, 0x03, 0x66, 0x00, 0x00, 0x00, 0x78, 0x9C, 0x45, 0x8B, 0xBB, 0x0D, 0x80,
    0x40, 0x0C, 0xC5, 0x7A, 0x24, 0x36, 0x49, 0x91, 0xDF, 0x4B, 0xC8, 0x02, 0x4C, 0x02, 0x05,
    0xF5, 0x35, 0xB0, 0x3D, 0x39, 0x1A, 0x3A, 0x4B, 0xB6, 0x03, 0x30, 0x50, 0x40, 0x37, 0x26,
    0x33, 0x56, 0xA3, 0xCD, 0xB5, 0xA2, 0x82, 0x24, 0x52, 0xA4, 0x5A, 0xAA, 0x57, 0x85, 0x38,
    0x29, 0x7E, 0xEE, 0x48, 0xC0, 0x3E, 0xA3, 0xCC, 0xC6, 0x09, 0xEE, 0xC8, 0x6F, 0xCB, 0xDE,
    0x79, 0x5D, 0xF6, 0xEB, 0x3E, 0x8F, 0xF1, 0x0C, 0x12, 0x7D, 0x01, 0x27, 0x20, 0x15, 0xDF,
};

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
  return std::string_view(reinterpret_cast<const char*>(kDefaultBlock), sizeof kDefaultBlock);
}

}  // namespace quillon
