#include "bytes/byte_notation.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/large_buffer.h"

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

// Output goes through a small buffer that is handed to the string in blocks: the writers
// put a few characters per element, and appending them one call at a time costs more
// than the conversion itself. The writers keep the cursor in a local variable.
class TextSink {
 public:
  static constexpr size_t kMaxPut = 16;
  static constexpr size_t kSize = 16384;

  explicit TextSink(size_t expected) {
    m_text.reserve(expected);
    if (expected >= kLargeOutput) AdviseLargeBuffer(m_text.data(), m_text.capacity());
  }

  char* Start() { return m_buffer; }
  // The cursor to write up to `need` (at most kSize) characters at.
  char* Room(char* cursor, size_t need = kMaxPut) {
    if (cursor + need > m_buffer + kSize) [[unlikely]] {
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
  static constexpr size_t kLargeOutput = size_t{8} << 20;

  std::string m_text;
  char m_buffer[kSize];
};

char* PutPiece(const Piece& piece, char* cursor) {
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

// The value of the n (at most three) ASCII digits that end right before `end`, read as
// one word together with the byte before them; so four bytes before `end` must be
// readable. Nothing but the digits counts: n = 0 gives 0.
[[gnu::always_inline]] inline int32_t ShortDigitsValue(const char* end, size_t n) {
  static constexpr uint32_t kLastBytes[4] = {0, 0xFF000000u, 0xFFFF0000u, 0xFFFFFF00u};
  uint32_t word;
  std::memcpy(&word, end - 4, 4);
  if constexpr (std::endian::native == std::endian::big) {
    // First character in the low byte, as on little-endian machines.
    word = (word >> 24) | ((word >> 8) & 0xFF00u) | ((word << 8) & 0xFF0000u) | (word << 24);
  }
  const uint32_t digits = (word ^ 0x30303030u) & kLastBytes[n];  // last digit in the top byte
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

// Closes a list written as "{a,b,c," into "{a,b,c}"; an empty list "{" becomes "{}".
std::string FinishByteSet(TextSink& out, char* cursor) {
  std::string text = out.Finish(cursor);
  if (text.back() == ',') {
    text.back() = '}';
  } else {
    text.push_back('}');
  }
  return text;
}

}  // namespace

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
    cursor = PutPiece(kDecimalComma[p[0] + kLowestPair], cursor);
    cursor = PutPiece(kDecimalComma[p[1] + kLowestPair], cursor);
    cursor = PutPiece(kDecimalComma[p[2] + kLowestPair], cursor);
    cursor = PutPiece(kDecimalComma[p[3] + kLowestPair], cursor);
    p += 4;
  }
  if (p < end) {
    cursor = out.Room(cursor);
    while (p < end) cursor = PutPiece(kDecimalComma[*p++ + kLowestPair], cursor);
  }
  return FinishByteSet(out, cursor);
}

int32_t HexPairValue(std::string_view digits) {
  uint32_t value = 0;  // wraps like the 32-bit value it stands for
  for (char c : digits) {
    value = value * 16 + static_cast<uint32_t>(kHexDigitValue[static_cast<unsigned char>(c)]);
  }
  return static_cast<int32_t>(value);
}

std::string HexPairToDecimal(std::string_view digits) {
  char text[11];
  return std::string(text, WriteDecimal(HexPairValue(digits), text));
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

namespace quillon {

namespace {

bool IsAsciiSpace(unsigned char b) { return b == ' ' || (b >= '\t' && b <= '\r'); }

// The ASCII form that the character at text[pos] takes in the byte field: itself for an
// ASCII byte; for any other character FullWidthToAscii's, or the full-width comma and
// braces, else '\0'.
char FieldAscii(std::string_view text, size_t pos, CodePage cp, size_t* length) {
  const auto b = static_cast<unsigned char>(text[pos]);
  if (b < 0x80) {
    *length = 1;
    return static_cast<char>(b);
  }
  const char c = FullWidthToAscii(text, pos, cp, length);
  if (c != '\0') return c;
  auto at = [&](size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  if (cp == CodePage::kDoubleByte) {
    if (*length == 2 && at(0) == 0xA3) {
      if (at(1) == 0xAC) return ',';
      if (at(1) == 0xFB) return '{';
      if (at(1) == 0xFD) return '}';
    }
  } else if (*length == 3 && at(0) == 0xEF) {
    if (at(1) == 0xBC && at(2) == 0x8C) return ',';  // U+FF0C
    if (at(1) == 0xBD && at(2) == 0x9B) return '{';  // U+FF5B
    if (at(1) == 0xBD && at(2) == 0x9D) return '}';  // U+FF5D
  }
  return '\0';
}

ByteFieldReading Fault(bool byte_set, ByteFieldFault fault, size_t place, std::string_view what,
                       CodePage cp) {
  ByteFieldReading reading;
  reading.byte_set = byte_set;
  reading.fault = fault;
  reading.place = place;
  size_t end = 0;
  for (size_t count = 0; end < what.size() && count < kMaxFaultChars; ++count) {
    end += CharLength(what, end, cp);
  }
  reading.what = what.substr(0, end);
  reading.cut = end < what.size();
  return reading;
}

// The element that starts at text[start], up to the next separator, without its braces and
// the white space around it.
std::string ElementAt(std::string_view text, size_t start, CodePage cp) {
  std::string element;
  size_t content_end = 0;  // in element: the end of its last character that is no space
  size_t pos = start;
  while (pos < text.size()) {
    size_t length = 0;
    const char c = FieldAscii(text, pos, cp, &length);
    if (c == ',') break;
    if (c != '{' && c != '}') {
      const bool space = IsAsciiSpace(static_cast<unsigned char>(c));
      if (!space || !element.empty()) element.append(text, pos, length);
      if (!space) content_end = element.size();
    }
    pos += length;
  }
  element.resize(content_end);
  return element;
}

// Plain elements such as "53,192,68," read 64 bytes at a time: the commas of a block are
// known at once, so no element waits for the one before it to be measured. Stops before any element
// that needs a closer look: an empty one, one of more than three digits, or one above 255. Starts
// where an element starts, at least four bytes into the text; gives the position after the last
// comma it took.
size_t ReadPlainBytes(std::string_view text, size_t pos, TextSink& out, char** cursor_io) {
  const char* const data = text.data();
  char* cursor = *cursor_io;
  while (text.size() - pos >= 64) {
    uint64_t commas = 0;
    uint64_t digits = 0;
    ClassifyBlock(data + pos, &commas, &digits);
    const uint64_t other = ~(commas | digits);
    if (other != 0) commas &= (uint64_t{1} << std::countr_zero(other)) - 1;
    if (commas == 0) break;
    cursor = out.Room(cursor, 64);
    const char* const block = data + pos;
    size_t start = 0;
    bool stopped = false;
    do {
      const auto comma = static_cast<size_t>(std::countr_zero(commas));
      const size_t n = comma - start;
      const int32_t value = n - 1 < 3 ? ShortDigitsValue(block + comma, n) : 256;
      if (value > 255) {
        stopped = true;
        break;
      }
      *cursor++ = static_cast<char>(value);
      start = comma + 1;
      commas &= commas - 1;
    } while (commas != 0);
    pos += start;
    if (stopped || other != 0) break;
  }
  *cursor_io = cursor;
  return pos;
}

// Marks the hex digits and the ASCII white space among the 64 bytes at p.
[[gnu::always_inline]] inline void ClassifyHexDigitBlock(const char* p, uint64_t* digits,
                                                         uint64_t* spaces) {
#if defined(__SSE2__)
  const __m128i zero = _mm_set1_epi8('0');
  const __m128i nine = _mm_set1_epi8(9);
  const __m128i lower = _mm_set1_epi8(0x20);
  const __m128i a = _mm_set1_epi8('a');
  const __m128i five = _mm_set1_epi8(5);
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i four = _mm_set1_epi8(4);
  const __m128i space = _mm_set1_epi8(' ');
  uint64_t d = 0;
  uint64_t s = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const __m128i decimal = _mm_sub_epi8(v, zero);
    const __m128i letter = _mm_sub_epi8(_mm_or_si128(v, lower), a);
    const __m128i control = _mm_sub_epi8(v, tab);
    const __m128i is_digit = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(decimal, nine), decimal),
                                          _mm_cmpeq_epi8(_mm_min_epu8(letter, five), letter));
    const __m128i is_space = _mm_or_si128(_mm_cmpeq_epi8(v, space),
                                          _mm_cmpeq_epi8(_mm_min_epu8(control, four), control));
    d |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(is_digit))) << (16 * i);
    s |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(is_space))) << (16 * i);
  }
  *digits = d;
  *spaces = s;
#else
  uint64_t d = 0;
  uint64_t s = 0;
  for (int i = 0; i < 64; ++i) {
    const auto b = static_cast<unsigned char>(p[i]);
    d |= static_cast<uint64_t>(kHexDigitValue[b] >= 0) << i;
    s |= static_cast<uint64_t>(IsAsciiSpace(b)) << i;
  }
  *digits = d;
  *spaces = s;
#endif
}

// Hex text of ASCII digits and white space read 64 bytes at a time: the digits of a block
// are found at once and paired in order. Starts with no digit waiting for its partner;
// stops before a byte that is neither a digit nor white space, and before a digit whose
// partner does not follow it at once (an odd group, or a pair cut by the block's end).
size_t ReadPlainHex(std::string_view text, size_t pos, TextSink& out, char** cursor_io) {
  const auto* const data = reinterpret_cast<const unsigned char*>(text.data());
  char* cursor = *cursor_io;
  while (text.size() - pos >= 64) {
    uint64_t digits = 0;
    uint64_t spaces = 0;
    ClassifyHexDigitBlock(text.data() + pos, &digits, &spaces);
    const uint64_t other = ~(digits | spaces);
    const size_t prefix = other == 0 ? 64 : static_cast<size_t>(std::countr_zero(other));
    if (prefix < 64) digits &= (uint64_t{1} << prefix) - 1;
    cursor = out.Room(cursor, 32);
    const unsigned char* const block = data + pos;
    size_t stop = prefix;
    while (digits != 0) {
      const auto first = static_cast<size_t>(std::countr_zero(digits));
      if (first + 1 >= prefix || ((digits >> (first + 1)) & 1) == 0) {
        stop = first;
        break;
      }
      *cursor++ =
          static_cast<char>(kHexDigitValue[block[first]] * 16 + kHexDigitValue[block[first + 1]]);
      digits &= digits - 1;
      digits &= digits - 1;
    }
    pos += stop;
    if (stop != 64) break;
  }
  *cursor_io = cursor;
  return pos;
}

// Reads a byte set. With kBlocks, runs of plain elements go through ReadPlainBytes and the
// place of a fault is not counted; the caller reads again without them to name it.
template <bool kBlocks>
ByteFieldReading ReadByteSet(std::string_view text, CodePage cp) {
  enum class State { kLead, kSign, kDigits, kTrail };
  const size_t size = text.size();
  TextSink out(size / 2 + 1);
  char* cursor = out.Start();
  State state = State::kLead;
  bool negative = false;
  int value = 0;  // stops growing past 999, which is out of range either way
  size_t element = 1;
  size_t element_start = 0;
  size_t next_block = 0;
  auto fault = [&](ByteFieldFault kind) {
    return Fault(true, kind, element, ElementAt(text, element_start, cp), cp);
  };
  auto fits = [&] { return negative ? value <= 128 : value <= 255; };
  size_t pos = 0;
  while (pos < size) {
    if constexpr (kBlocks) {
      // A text whose plain runs keep being cut short is read a character at a time for the
      // rest of the block, so that the blocks never cost more than one look at each byte.
      if (state == State::kLead && pos >= next_block && pos >= 4 && size - pos >= 64) {
        next_block = pos + 64;
        pos = ReadPlainBytes(text, pos, out, &cursor);
        element_start = pos;
        continue;
      }
    }
    size_t length = 1;
    const char c = FieldAscii(text, pos, cp, &length);
    pos += length;
    if (c == '{' || c == '}') continue;
    if (c == ',') {
      if (state == State::kLead) return fault(ByteFieldFault::kEmptyElement);
      if (state == State::kSign || !fits()) return fault(ByteFieldFault::kBadElement);
      cursor = out.Room(cursor);
      *cursor++ = static_cast<char>(negative ? -value : value);
      state = State::kLead;
      negative = false;
      value = 0;
      ++element;
      element_start = pos;
      continue;
    }
    const bool space = IsAsciiSpace(static_cast<unsigned char>(c));
    const bool digit = c >= '0' && c <= '9';
    switch (state) {
      case State::kLead:
        if (space) break;
        if (c == '+' || c == '-') {
          negative = c == '-';
          state = State::kSign;
          break;
        }
        [[fallthrough]];
      case State::kSign:
      case State::kDigits:
        if (digit) {
          if (value < 1000) value = value * 10 + (c - '0');
          state = State::kDigits;
        } else if (space && state == State::kDigits) {
          state = State::kTrail;
        } else {
          return fault(ByteFieldFault::kBadElement);
        }
        break;
      case State::kTrail:
        if (!space) return fault(ByteFieldFault::kBadElement);
        break;
    }
  }
  // White space after the last separator, or no element at all, adds nothing.
  if (state == State::kSign || (state != State::kLead && !fits())) {
    return fault(ByteFieldFault::kBadElement);
  }
  if (state != State::kLead) {
    cursor = out.Room(cursor);
    *cursor++ = static_cast<char>(negative ? -value : value);
  }
  ByteFieldReading reading;
  reading.byte_set = true;
  reading.bytes = out.Finish(cursor);
  return reading;
}

// Reads hex text. With kBlocks, runs of ASCII go through ReadPlainHex and the place of a
// fault is not counted; the caller reads again without them to name it.
template <bool kBlocks>
ByteFieldReading ReadHex(std::string_view text, CodePage cp) {
  const auto* const data = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  TextSink out(size / 2 + 1);
  char* cursor = out.Start();
  size_t character = 0;
  size_t group = 0;
  size_t group_start = 0;
  size_t digits = 0;  // of the current group so far
  int high = 0;       // the first digit of a pair, while digits is odd
  size_t next_block = 0;
  auto odd_group = [&](size_t end) {
    return Fault(false, ByteFieldFault::kOddGroup, group,
                 text.substr(group_start, end - group_start), cp);
  };
  size_t pos = 0;
  while (pos < size) {
    if constexpr (kBlocks) {
      if (digits % 2 == 0 && pos >= next_block && size - pos >= 64) {
        next_block = pos + 64;
        const size_t next = ReadPlainHex(text, pos, out, &cursor);
        if (next != pos) {
          digits = kHexDigitValue[data[next - 1]] >= 0 ? 2 : 0;
          pos = next;
          continue;
        }
      }
    }
    const unsigned char b = data[pos];
    ++character;
    if (const int value = kHexDigitValue[b]; value >= 0) {
      if (digits == 0) {
        ++group;
        group_start = pos;
      }
      if (++digits % 2 != 0) {
        high = value;
      } else {
        cursor = out.Room(cursor);
        *cursor++ = static_cast<char>(high * 16 + value);
      }
      ++pos;
      continue;
    }
    size_t length = 1;
    const bool space = b < 0x80 ? IsAsciiSpace(b) : FullWidthToAscii(text, pos, cp, &length) == ' ';
    if (!space) {
      return Fault(false, ByteFieldFault::kBadCharacter, character,
                   text.substr(pos, CharLength(text, pos, cp)), cp);
    }
    if (digits % 2 != 0) return odd_group(pos);
    digits = 0;
    pos += length;
  }
  if (digits % 2 != 0) return odd_group(size);
  ByteFieldReading reading;
  reading.bytes = out.Finish(cursor);
  return reading;
}

// False when the 64 bytes at p are all ASCII and none is "," or "{".
[[gnu::always_inline]] inline bool MayHoldByteSetMark(const char* p) {
#if defined(__SSE2__)
  const __m128i comma = _mm_set1_epi8(',');
  const __m128i brace = _mm_set1_epi8('{');
  __m128i any = _mm_setzero_si128();
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    any = _mm_or_si128(
        any, _mm_or_si128(v, _mm_or_si128(_mm_cmpeq_epi8(v, comma), _mm_cmpeq_epi8(v, brace))));
  }
  return _mm_movemask_epi8(any) != 0;
#else
  for (int i = 0; i < 64; ++i) {
    const auto b = static_cast<unsigned char>(p[i]);
    if (b >= 0x80 || b == ',' || b == '{') return true;
  }
  return false;
#endif
}

// "XX " for every byte.
constexpr std::array<Piece, 256> kHexPairSpace = [] {
  std::array<Piece, 256> table{};
  for (int v = 0; v < 256; ++v) {
    table[v] = Piece{{kHexDigits[v >> 4], kHexDigits[v & 15], ' ', '\0'}, 3};
  }
  return table;
}();

}  // namespace

bool IsByteFieldByteSet(std::string_view text, CodePage cp) {
  size_t pos = 0;
  const size_t size = text.size();
  while (pos < size) {
    // Blocks of ASCII without a mark are passed over whole.
    if (size - pos >= 64 && !MayHoldByteSetMark(text.data() + pos)) {
      pos += 64;
      continue;
    }
    size_t length = 1;
    const char c = FieldAscii(text, pos, cp, &length);
    if (c == ',' || c == '{') return true;
    pos += length;
  }
  return false;
}

ByteFieldReading ReadByteField(std::string_view text, CodePage cp) {
  const bool byte_set = IsByteFieldByteSet(text, cp);
  ByteFieldReading reading = byte_set ? ReadByteSet<true>(text, cp) : ReadHex<true>(text, cp);
  if (!reading.Ok()) return ReadByteFieldByCharacter(text, cp);
  return reading;
}

ByteFieldReading ReadByteFieldByCharacter(std::string_view text, CodePage cp) {
  return IsByteFieldByteSet(text, cp) ? ReadByteSet<false>(text, cp) : ReadHex<false>(text, cp);
}

std::string BytesToHexText(std::string_view bytes) {
  if (bytes.empty()) return {};
  // Each byte writes four characters and keeps three, so one spare character at the end.
  const size_t room = bytes.size() * 3 + 1;
  std::string text;
  text.reserve(room);
  if (room >= size_t{8} << 20) AdviseLargeBuffer(text.data(), text.capacity());
  text.resize(room);
  char* cursor = text.data();
  for (const char b : bytes)
    cursor = PutPiece(kHexPairSpace[static_cast<unsigned char>(b)], cursor);
  text.resize(bytes.size() * 3 - 1);
  return text;
}

}  // namespace quillon
