// Any bytes through every byte notation reader and writer, in both code pages.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bytes/byte_notation.h"
#include "fuzz_check.h"
#include "text/codepage.h"

namespace {

using quillon::CodePage;

bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// "{" + decimal values 0..255 joined by "," + "}".
bool IsByteSet(std::string_view text) {
  if (text.size() < 2 || text.front() != '{' || text.back() != '}') return false;
  const std::string_view inner = text.substr(1, text.size() - 2);
  size_t digits = 0;
  int value = 0;
  for (const char c : inner) {
    if (c == ',') {
      if (digits == 0) return false;
      digits = 0;
      value = 0;
    } else if (c >= '0' && c <= '9') {
      if (digits == 1 && value == 0) return false;  // no leading zeros
      value = value * 10 + (c - '0');
      if (++digits > 3 || value > 255) return false;
    } else {
      return false;
    }
  }
  return inner.empty() || digits > 0;
}

bool SameReading(const quillon::ByteFieldReading& a, const quillon::ByteFieldReading& b) {
  return a.byte_set == b.byte_set && a.bytes == b.bytes && a.fault == b.fault &&
         a.place == b.place && a.what == b.what && a.cut == b.cut;
}

// The byte field's checked reading: the block reading equals the character reading; an
// accepted text converts to the other notation and back to the same bytes, and a second
// conversion gives back the first one's text exactly; a refusal names a place in the text.
void CheckByteField(std::string_view text, CodePage cp) {
  const quillon::ByteFieldReading reading = quillon::ReadByteField(text, cp);
  FUZZ_CHECK(SameReading(reading, quillon::ReadByteFieldByCharacter(text, cp)));
  if (!reading.Ok()) {
    FUZZ_CHECK(reading.bytes.empty());
    FUZZ_CHECK(reading.place >= 1 && reading.place <= text.size());
    FUZZ_CHECK(reading.what.size() <= text.size());
    return;
  }
  FUZZ_CHECK(reading.bytes.size() <= text.size() / 2 + 1);
  const std::string once = reading.byte_set ? quillon::BytesToHexText(reading.bytes)
                                            : quillon::BytesToByteSetText(reading.bytes);
  FUZZ_CHECK(IsAscii(once));
  const quillon::ByteFieldReading back = quillon::ReadByteField(once, cp);
  FUZZ_CHECK(back.Ok() && back.byte_set != reading.byte_set && back.bytes == reading.bytes);
  const std::string twice =
      back.byte_set ? quillon::BytesToHexText(back.bytes) : quillon::BytesToByteSetText(back.bytes);
  const quillon::ByteFieldReading again = quillon::ReadByteField(twice, cp);
  FUZZ_CHECK(again.Ok() && again.bytes == reading.bytes);
  // The canonical text of the same bytes in the input's own notation.
  FUZZ_CHECK(twice == (reading.byte_set ? quillon::BytesToByteSetText(reading.bytes)
                                        : quillon::BytesToHexText(reading.bytes)));
  FUZZ_CHECK(quillon::ReadByteField(quillon::BytesToHexText(back.bytes), cp).bytes ==
             reading.bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // Any bytes written as a byte set give plain decimal bytes between braces.
  const std::string byte_set = quillon::BytesToByteSetText(input);
  FUZZ_CHECK(IsByteSet(byte_set));

  // Any bytes as the byte field's two notations: byte set -> hex -> byte set and
  // hex -> byte set -> hex give back exactly the same text.
  const std::string hex = quillon::BytesToHexText(input);
  for (const CodePage cp : {CodePage::kUtf8, CodePage::kDoubleByte}) {
    const quillon::ByteFieldReading from_set = quillon::ReadByteField(byte_set, cp);
    FUZZ_CHECK(from_set.Ok() && from_set.byte_set && from_set.bytes == input);
    const quillon::ByteFieldReading from_hex = quillon::ReadByteField(hex, cp);
    FUZZ_CHECK(from_hex.Ok() && !from_hex.byte_set && from_hex.bytes == input);
    FUZZ_CHECK(quillon::BytesToHexText(from_set.bytes) == hex);
    FUZZ_CHECK(quillon::BytesToByteSetText(from_hex.bytes) == byte_set);
  }

  // The same bytes read as text typed into the byte field.
  CheckByteField(input, CodePage::kUtf8);
  CheckByteField(input, CodePage::kDoubleByte);

  const std::string pair_text = quillon::HexPairToDecimal(input.substr(0, 8));
  FUZZ_CHECK(IsAscii(pair_text) && !pair_text.empty());
  return 0;
}
