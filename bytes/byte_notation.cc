#include "bytes/byte_notation.h"

#include <array>
#include <cstring>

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

struct SmallDecimal {
  char digits[4];
  uint8_t length;
};

// Decimal texts of 0..255, padded to four bytes so that a writer can copy them whole.
constexpr std::array<SmallDecimal, 256> kByteDecimal = [] {
  std::array<SmallDecimal, 256> table{};
  for (int v = 0; v < 256; ++v) {
    SmallDecimal& d = table[v];
    if (v >= 100) {
      d = {{static_cast<char>('0' + v / 100), static_cast<char>('0' + v / 10 % 10),
            static_cast<char>('0' + v % 10), 0},
           3};
    } else if (v >= 10) {
      d = {{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10), 0, 0}, 2};
    } else {
      d = {{static_cast<char>('0' + v), 0, 0, 0}, 1};
    }
  }
  return table;
}();

// Collects output in a small buffer and hands it to the string in blocks: the writers
// put a few characters per element, and appending them one call at a time costs more
// than the conversion itself.
class TextSink {
 public:
  static constexpr size_t kMaxPut = 16;

  explicit TextSink(size_t expected) { m_text.reserve(expected); }

  // Room for up to kMaxPut characters; Commit says how many were written.
  char* Room() {
    if (m_used > kSize - kMaxPut) Flush();
    return m_buffer + m_used;
  }
  void Commit(size_t count) { m_used += count; }
  void Put(char c) {
    *Room() = c;
    ++m_used;
  }
  std::string Take() {
    Flush();
    return std::move(m_text);
  }

 private:
  static constexpr size_t kSize = 8192;

  void Flush() {
    m_text.append(m_buffer, m_used);
    m_used = 0;
  }

  std::string m_text;
  char m_buffer[kSize];
  size_t m_used = 0;
};

// Writes value as signed decimal; at most 11 characters.
size_t WriteDecimal(int32_t value, char* out) {
  if (value >= 0 && value < 256) {
    const SmallDecimal& d = kByteDecimal[value];
    std::memcpy(out, d.digits, sizeof d.digits);
    return d.length;
  }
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
  out.Put('{');
  for (size_t i = 0; i < bytes.size(); ++i) {
    char* p = out.Room();
    size_t n = 0;
    if (i != 0) p[n++] = ',';
    const SmallDecimal& d = kByteDecimal[static_cast<unsigned char>(bytes[i])];
    std::memcpy(p + n, d.digits, sizeof d.digits);
    out.Commit(n + d.length);
  }
  out.Put('}');
  return out.Take();
}

std::string ByteSetTextToBytes(std::string_view text, CodePage cp) {
  TextSink out(text.size() / 2 + 1);
  ReadByteSetText(text, cp, [&out](int32_t value) { out.Put(static_cast<char>(value & 0xFF)); });
  return out.Take();
}

std::string HexTextToByteSetText(std::string_view text, CodePage cp) {
  TextSink out(text.size() * 2 + 2);
  bool first = true;
  int pending = -1;  // the first byte of a pair, while its partner is still to come
  auto write = [&](int32_t value) {
    char* p = out.Room();
    size_t n = 0;
    if (!first) p[n++] = ',';
    first = false;
    out.Commit(n + WriteDecimal(value, p + n));
  };
  auto take = [&](unsigned char b) {
    if (pending < 0) {
      pending = b;
    } else {
      write(kHexDigitValue[pending] * 16 + kHexDigitValue[b]);
      pending = -1;
    }
  };
  out.Put('{');
  size_t pos = 0;
  while (pos < text.size()) {
    const auto b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80) {
      ++pos;
      if (b != ' ') take(b);
      continue;
    }
    size_t length = 0;
    if (FullWidthToAscii(text, pos, cp, &length) != ' ') {
      for (size_t i = 0; i < length; ++i) take(static_cast<unsigned char>(text[pos + i]));
    }
    pos += length;
  }
  if (pending >= 0) write(kHexDigitValue[pending]);
  out.Put('}');
  return out.Take();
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
  bool first = true;
  ReadByteSetText(text, cp, [&](int32_t value) {
    char* p = out.Room();
    size_t n = 0;
    if (!first) p[n++] = ' ';
    first = false;
    // A negative value stands for the byte of its low 8 bits; writing it unreduced would
    // give a group that reads back as a different byte, or no group at all.
    const uint32_t bits = static_cast<uint32_t>(value);
    const uint32_t group = value < 0 ? bits & 0xFF : bits;
    out.Commit(n + WriteHex(group, p + n));
  });
  return out.Take();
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
