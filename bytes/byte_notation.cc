#include "bytes/byte_notation.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "bytes/large_buffer.h"
#include "text/split.h"

namespace quillon {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// What one byte adds in HexPairToDecimal. A byte outside the digit table is looked up
// as position -1, which the value * 16 + position - 1 rule turns into -2.
constexpr std::array<int8_t, 256> kHexDigitValue = [] {
  std::array<int8_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    if (b >= '0' && b <= '9') {
      table[b] = static_cast<int8_t>(b - '0');
    } else if (b >= 'A' && b <= 'F') {
      table[b] = static_cast<int8_t>(b - 'A' + 10);
    } else if (b >= 'a' && b <= 'f') {
      table[b] = static_cast<int8_t>(b - 'a' + 10);
    } else {
      table[b] = -2;
    }
  }
  return table;
}();

// A short text padded to four bytes, so that writers can copy it whole.
struct Piece {
  char text[4];
  uint8_t length;
};

// Decimal text and a trailing "," of every value one or two digits can give in
// HexPairToDecimal, -34 to 255; index value + kLowestPair.
constexpr int kLowestPair = 34;
constexpr std::array<Piece, kLowestPair + 256> kDecimalComma = [] {
  std::array<Piece, kLowestPair + 256> table{};
  for (int v = -kLowestPair; v < 256; ++v) {
    Piece& piece = table[v + kLowestPair];
    int n = 0;
    if (v < 0) piece.text[n++] = '-';
    const int magnitude = v < 0 ? -v : v;
    if (magnitude >= 100) piece.text[n++] = static_cast<char>('0' + magnitude / 100);
    if (magnitude >= 10) piece.text[n++] = static_cast<char>('0' + magnitude / 10 % 10);
    piece.text[n++] = static_cast<char>('0' + magnitude % 10);
    piece.text[n++] = ',';
    piece.length = static_cast<uint8_t>(n);
  }
  return table;
}();

// Hexadecimal text of 0..255 without leading zeros and a trailing " ".
constexpr std::array<Piece, 256> kHexSpace = [] {
  std::array<Piece, 256> table{};
  for (int v = 0; v < 256; ++v) {
    Piece& piece = table[v];
    int n = 0;
    if (v >= 16) piece.text[n++] = kHexDigits[v >> 4];
    piece.text[n++] = kHexDigits[v & 15];
    piece.text[n++] = ' ';
    piece.length = static_cast<uint8_t>(n);
  }
  return table;
}();

// Output goes through a small buffer that is handed to the string in blocks: the writers
// put a few characters per element, and appending them one call at a time costs more
// than the conversion itself. The writers keep the cursor in a local variable.
class TextSink {
 public:
  static constexpr size_t kMaxPut = 16;

  explicit TextSink(size_t expected) {
    m_text.reserve(expected);
    if (expected >= kLargeOutput) AdviseLargeBuffer(m_text.data(), m_text.capacity());
  }

  char* Start() { return m_buffer; }
  // The cursor to write up to kMaxPut characters at.
  char* Room(char* cursor) {
    if (cursor > m_buffer + (kSize - kMaxPut)) [[unlikely]] {
      m_text.append(m_buffer, cursor);
      return m_buffer;
    }
    return cursor;
  }
  std::string Finish(char* cursor) {
    m_text.append(m_buffer, cursor);
    return std::move(m_text);
  }

 private:
  static constexpr size_t kSize = 16384;
  static constexpr size_t kLargeOutput = size_t{8} << 20;

  std::string m_text;
  char m_buffer[kSize];
};

char* Put(const Piece& piece, char* cursor) {
  std::memcpy(cursor, piece.text, sizeof piece.text);
  return cursor + piece.length;
}

// Writes value as signed decimal; at most 11 characters.
size_t WriteDecimal(int32_t value, char* out) {
  char reversed[10];
  size_t count = 0;
  const uint32_t bits = static_cast<uint32_t>(value);
  uint32_t magnitude = value < 0 ? 0u - bits : bits;
  do {
    reversed[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  size_t length = 0;
  if (value < 0) out[length++] = '-';
  while (count > 0) out[length++] = reversed[--count];
  return length;
}

// Writes the 32-bit pattern of value in upper-case hexadecimal; at most 8 characters.
size_t WriteHex(uint32_t value, char* out) {
  char reversed[8];
  size_t count = 0;
  do {
    reversed[count++] = kHexDigits[value & 15];
    value >>= 4;
  } while (value != 0);
  for (size_t i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
  return count;
}

bool IsBrace(unsigned char b) { return b == '{' || b == '}'; }

// Reads one decimal element a character at a time, each given by its ASCII form
// ('\0' for a character that has none).
class DecimalReader {
 public:
  void Feed(char c) {
    switch (m_state) {
      case State::kLead:
        if (c == ' ' || (c >= '\t' && c <= '\r')) return;
        if (c == '+' || c == '-') {
          m_negative = c == '-';
          m_state = State::kDigits;
          return;
        }
        [[fallthrough]];
      case State::kDigits:
        if (c >= '0' && c <= '9') {
          m_magnitude = m_magnitude * 10 + static_cast<uint32_t>(c - '0');
          m_state = State::kDigits;
        } else {
          m_state = State::kDone;
        }
        return;
      case State::kDone:
        return;
    }
  }
  // Nothing but white space so far: a run of digits here is the whole value.
  bool AtLead() const { return m_state == State::kLead; }
  bool Done() const { return m_state == State::kDone; }
  int32_t Value() const {
    return static_cast<int32_t>(m_negative ? 0u - m_magnitude : m_magnitude);
  }

 private:
  enum class State { kLead, kDigits, kDone };
  State m_state = State::kLead;
  bool m_negative = false;
  uint32_t m_magnitude = 0;
};

// The value of n ASCII digits at p, wrapping like ParseDecimalElement. Up to three
// digits are read as one four-byte word, so four bytes at p must be readable.
[[gnu::always_inline]] inline int32_t DigitsValue(const char* p, size_t n) {
  if (n == 0) return 0;
  if (n > 3) {
    uint32_t value = 0;
    for (size_t i = 0; i < n; ++i) value = value * 10 + static_cast<uint32_t>(p[i] - '0');
    return static_cast<int32_t>(value);
  }
  // First character in the low byte, whatever the machine's byte order.
  const uint32_t word = static_cast<unsigned char>(p[0]) |
                        static_cast<uint32_t>(static_cast<unsigned char>(p[1])) << 8 |
                        static_cast<uint32_t>(static_cast<unsigned char>(p[2])) << 16 |
                        static_cast<uint32_t>(static_cast<unsigned char>(p[3])) << 24;
  // Drop the bytes after the digits; the last digit lands in the top byte.
  const uint32_t digits = (word ^ 0x30303030u) << (8 * (4 - n));
  return static_cast<int32_t>(((digits >> 8) & 0xFF) * 100 + ((digits >> 16) & 0xFF) * 10 +
                              (digits >> 24));
}

// Marks the commas and the decimal digits among the 64 bytes at p, one bit per byte.
[[gnu::always_inline]] inline void ClassifyBlock(const char* p, uint64_t* commas,
                                                 uint64_t* digits) {
#if defined(__SSE2__)
  const __m128i comma = _mm_set1_epi8(',');
  const __m128i zero = _mm_set1_epi8('0');
  const __m128i nine = _mm_set1_epi8(9);
  uint64_t c = 0;
  uint64_t d = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const __m128i offset = _mm_sub_epi8(v, zero);
    const __m128i is_digit = _mm_cmpeq_epi8(_mm_min_epu8(offset, nine), offset);
    c |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, comma))))
         << (16 * i);
    d |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(is_digit))) << (16 * i);
  }
  *commas = c;
  *digits = d;
#else
  uint64_t c = 0;
  uint64_t d = 0;
  for (int i = 0; i < 64; ++i) {
    const auto b = static_cast<unsigned char>(p[i]);
    c |= static_cast<uint64_t>(b == ',') << i;
    d |= static_cast<uint64_t>(b >= '0' && b <= '9') << i;
  }
  *commas = c;
  *digits = d;
#endif
}

// The non-ASCII character that begins at text[pos] as it reads once every brace is
// removed: its ASCII form (or '\0') and, in *consumed, the bytes of text it covers. In
// UTF-8 a removed brace may stand between the bytes of one sequence, which then join.
char NonAsciiWithoutBraces(std::string_view text, size_t pos, CodePage cp, size_t* consumed) {
  if (cp == CodePage::kDoubleByte) {
    // The second byte belongs to the character even when it is a brace, so nothing joins.
    return FullWidthToAscii(text, pos, cp, consumed);
  }
  char bytes[4];
  size_t ends[4];
  size_t count = 0;
  for (size_t i = pos; count < 4 && i < text.size(); ++i) {
    if (IsBrace(static_cast<unsigned char>(text[i]))) continue;
    bytes[count] = text[i];
    ends[count] = i + 1;
    ++count;
  }
  size_t length = 0;
  const char c = FullWidthToAscii(std::string_view(bytes, count), 0, cp, &length);
  *consumed = ends[length - 1] - pos;
  return c;
}

// The values that SplitElements followed by ParseDecimalElement gives, in one pass and
// without building the elements.
template <typename OnValue>
void ReadByteSetText(std::string_view text, CodePage cp, OnValue on_value) {
  DecimalReader reader;
  bool piece_open = false;  // the current element has a character; decides the last one
  size_t pos = 0;
  const size_t size = text.size();
  while (pos < size) {
    // Runs of plain elements such as "53,192,68," go 64 bytes at a time: the commas of the
    // block are known at once, so no element waits for the one before it to be measured.
    // Four bytes of slack past the block let DigitsValue read whole words.
    if (reader.AtLead() && size - pos >= 68) {
      uint64_t commas = 0;
      uint64_t digits = 0;
      ClassifyBlock(text.data() + pos, &commas, &digits);
      const uint64_t other = ~(commas | digits);
      if (other != 0) commas &= (uint64_t{1} << std::countr_zero(other)) - 1;
      if (commas != 0) {
        size_t start = 0;
        do {
          const auto comma = static_cast<size_t>(std::countr_zero(commas));
          on_value(DigitsValue(text.data() + pos + start, comma - start));
          start = comma + 1;
          commas &= commas - 1;
        } while (commas != 0);
        pos += start;
        piece_open = false;
        continue;
      }
    }
    const auto b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80) {
      ++pos;
      if (IsBrace(b)) continue;
      if (b == ',') {
        on_value(reader.Value());
        reader = DecimalReader();
        piece_open = false;
        continue;
      }
      piece_open = true;
      reader.Feed(static_cast<char>(b));
      continue;
    }
    piece_open = true;
    size_t consumed = 0;
    const char c = NonAsciiWithoutBraces(text, pos, cp, &consumed);
    reader.Feed(c);
    pos += consumed;
  }
  if (piece_open) on_value(reader.Value());
}

std::string RemoveBraces(std::string_view text, CodePage cp) {
  std::string rest;
  rest.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    const auto b = static_cast<unsigned char>(text[pos]);
    const size_t length = b < 0x80 ? 1 : CharLength(text, pos, cp);
    if (!IsBrace(b)) rest.append(text, pos, length);
    pos += length;
  }
  return rest;
}

// Closes a list written as "{a,b,c," into "{a,b,c}"; an empty list "{" becomes "{}". The
// last write must have been an element after Room, or none at all, so that cursor[-1] is
// still in the buffer.
std::string FinishByteSet(TextSink& out, char* cursor) {
  if (cursor[-1] == ',') {
    cursor[-1] = '}';
  } else {
    *cursor++ = '}';
  }
  return out.Finish(cursor);
}

}  // namespace

bool IsByteSetText(std::string_view text, CodePage cp) {
  size_t pos = 0;
  while (pos < text.size()) {
    const auto b = static_cast<unsigned char>(text[pos]);
    if (b == ',' || b == '{') return true;
    pos += b < 0x80 ? 1 : CharLength(text, pos, cp);
  }
  return false;
}

std::string BytesToByteSetText(std::string_view bytes) {
  TextSink out(bytes.size() * 4 + 2);
  char* cursor = out.Start();
  *cursor++ = '{';
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = p + bytes.size();
  // Each byte takes at most four characters, so four bytes fit in the room of one check.
  static_assert(TextSink::kMaxPut >= 16);
  while (end - p >= 4) {
    cursor = out.Room(cursor);
    cursor = Put(kDecimalComma[p[0] + kLowestPair], cursor);
    cursor = Put(kDecimalComma[p[1] + kLowestPair], cursor);
    cursor = Put(kDecimalComma[p[2] + kLowestPair], cursor);
    cursor = Put(kDecimalComma[p[3] + kLowestPair], cursor);
    p += 4;
  }
  if (p < end) {
    cursor = out.Room(cursor);
    while (p < end) cursor = Put(kDecimalComma[*p++ + kLowestPair], cursor);
  }
  return FinishByteSet(out, cursor);
}

std::string ByteSetTextToBytes(std::string_view text, CodePage cp) {
  TextSink out(text.size() / 2 + 1);
  char* cursor = out.Start();
  ReadByteSetText(text, cp, [&](int32_t value) {
    cursor = out.Room(cursor);
    *cursor++ = static_cast<char>(value & 0xFF);
  });
  return out.Finish(cursor);
}

std::string HexTextToByteSetText(std::string_view text, CodePage cp) {
  // "E1 D8 " gives "225,216,": about four characters for every three.
  TextSink out(text.size() + text.size() / 3 + 2);
  char* cursor = out.Start();
  *cursor++ = '{';
  const auto* const data = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  int pending = -1;  // the first byte of a pair, while its partner is still to come
  auto take = [&](unsigned char b) {
    if (pending < 0) {
      pending = b;
      return;
    }
    cursor = out.Room(cursor);
    cursor =
        Put(kDecimalComma[kHexDigitValue[pending] * 16 + kHexDigitValue[b] + kLowestPair], cursor);
    pending = -1;
  };
  auto plain = [](unsigned char b) { return b > ' ' && b < 0x80; };  // one byte, no space
  size_t pos = 0;
  while (pos < size) {
    if (pending < 0 && size - pos >= 2 && plain(data[pos]) && plain(data[pos + 1])) {
      // The usual pair, and the space that usually follows it.
      cursor = out.Room(cursor);
      cursor = Put(kDecimalComma[kHexDigitValue[data[pos]] * 16 + kHexDigitValue[data[pos + 1]] +
                                 kLowestPair],
                   cursor);
      pos += 2;
      if (pos < size && data[pos] == ' ') ++pos;
      continue;
    }
    const unsigned char b = data[pos];
    if (b < 0x80) {
      ++pos;
      if (b != ' ') take(b);
      continue;
    }
    size_t length = 0;
    if (FullWidthToAscii(text, pos, cp, &length) != ' ') {
      for (size_t i = 0; i < length; ++i) take(data[pos + i]);
    }
    pos += length;
  }
  if (pending >= 0) {
    cursor = out.Room(cursor);
    cursor = Put(kDecimalComma[kHexDigitValue[pending] + kLowestPair], cursor);
  }
  return FinishByteSet(out, cursor);
}

std::string HexPairToDecimal(std::string_view digits) {
  uint32_t value = 0;  // wraps like the 32-bit value it stands for
  for (char c : digits) {
    value = value * 16 + static_cast<uint32_t>(kHexDigitValue[static_cast<unsigned char>(c)]);
  }
  char text[11];
  return std::string(text, WriteDecimal(static_cast<int32_t>(value), text));
}

std::string ByteSetTextToHexText(std::string_view text, CodePage cp) {
  TextSink out(text.size() + 1);
  char* cursor = out.Start();
  bool any = false;
  ReadByteSetText(text, cp, [&](int32_t value) {
    cursor = out.Room(cursor);
    any = true;
    // A negative value stands for the byte of its low 8 bits; writing it unreduced would
    // give a group that reads back as a different byte, or no group at all.
    const uint32_t bits = static_cast<uint32_t>(value);
    const uint32_t group = value < 0 ? bits & 0xFF : bits;
    if (group < 256) {
      cursor = Put(kHexSpace[group], cursor);
    } else {
      cursor += WriteHex(group, cursor);
      *cursor++ = ' ';
    }
  });
  if (any) --cursor;  // the space after the last group
  return out.Finish(cursor);
}

std::string IntToHexText(int32_t value) {
  char text[8];
  return std::string(text, WriteHex(static_cast<uint32_t>(value), text));
}

std::vector<std::string> SplitElements(std::string_view text, CodePage cp) {
  const std::string rest = RemoveBraces(text, cp);
  std::vector<std::string> elements;
  for (std::string_view piece : SplitText(rest, ",", cp)) elements.emplace_back(piece);
  return elements;
}

int32_t ParseDecimalElement(std::string_view element, CodePage cp) {
  DecimalReader reader;
  size_t pos = 0;
  while (pos < element.size() && !reader.Done()) {
    const auto b = static_cast<unsigned char>(element[pos]);
    if (b < 0x80) {
      reader.Feed(static_cast<char>(b));
      ++pos;
    } else {
      size_t length = 0;
      reader.Feed(FullWidthToAscii(element, pos, cp, &length));
      pos += length;
    }
  }
  return reader.Value();
}

}  // namespace quillon
