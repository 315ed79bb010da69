#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillon {

// The container the scheme text is stored in, in data.dsn and in the program: the magic
// 0D 0F 3E 03, the data's length as a little-endian 32-bit number, then the data as one
// zlib stream (level Z_DEFAULT_COMPRESSION, window bits 15, memory level 8). Empty data
// is the 8 header bytes alone.

// The largest stored length a block may have: a scheme text is about a hundred bytes, so a
// larger length is damage.
inline constexpr size_t kMaxSchemeBlockData = 64 * 1024;

// The block of data, or no bytes when compression fails or the data is too long to be
// read back (more than kMaxSchemeBlockData bytes).
std::string PackSchemeBlock(std::string_view data);

// The data of a block, or no bytes when the block is not valid: too short, wrong magic,
// a stored length outside 1..kMaxSchemeBlockData, or a stream that does not end, with a
// matching Adler-32, within twice the stored length. Bytes after the stream are ignored.
// Memory grows with the data actually produced, never with the stored length.
std::string UnpackSchemeBlock(std::string_view block);

// The built-in scheme's block: DefaultSchemeText packed, 90 bytes.
std::string_view DefaultSchemeBlock();

}  // namespace quillon
