#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/codepage.h"

namespace quillon {

// Two ways of writing bytes as text:
//   ByteSetText  decimal values between braces, "{53,192,68,54,195}";
//   HexByteText  hexadecimal pairs, "35 C0 44 36 C3".
// Marks (braces, commas, spaces) count only where a character of the code page begins.

// "{" + the unsigned decimal value of each byte, comma-separated + "}".
std::string BytesToByteSetText(std::string_view bytes);

// value = value * 16 + digit for each byte, where a byte that is no hexadecimal digit
// counts as -2 ("G" gives "-2", "1G" gives "14"). Signed decimal text; "" gives "0".
std::string HexPairToDecimal(std::string_view digits);
// The value that HexPairToDecimal writes, as a number.
int32_t HexPairValue(std::string_view digits);

// Lenient decimal: leading white space, an optional sign, then digits up to the first
// non-digit; full-width digits, signs and space count as ASCII. No digits give 0. The
// value wraps modulo 2^32.
int32_t ParseDecimalElement(std::string_view element, CodePage cp);

// The byte field as the commands read it. Unlike the lenient ParseDecimalElement, this
// reading refuses a text that does not plainly stand for bytes, and names what is wrong.
//
// A byte set is a text holding ",", "{", "，" or "｛". Braces, ASCII or full-width, are
// ignored wherever they stand; "," and "，" separate elements; a trailing separator adds
// nothing. An element is optional white space, an optional sign, decimal digits and
// optional white space (full-width digits, signs and space count as ASCII), with a value
// from -128 to 255; a negative value stands for its low byte.
// Any other text is hex: white space (ASCII or the full-width space) separates groups, and
// every group is an even number of hex digits, either case, read in pairs.
enum class ByteFieldFault {
  kNone,
  kBadElement,    // an element of a byte set that is no decimal number from -128 to 255
  kEmptyElement,  // nothing but white space before a separator
  kBadCharacter,  // a character of hex text that is neither a hex digit nor white space
  kOddGroup,      // a group of hex digits of odd length
};

struct ByteFieldReading {
  bool byte_set = false;
  std::string bytes;  // only when fault is kNone
  ByteFieldFault fault = ByteFieldFault::kNone;
  // The 1-based number of the element, character or group at fault, counted in characters
  // of the code page, and its text as it stands: an element without its braces and the
  // white space around it, cut to kMaxFaultChars characters (cut is then true).
  size_t place = 0;
  std::string what;
  bool cut = false;

  bool Ok() const { return fault == ByteFieldFault::kNone; }
};

inline constexpr size_t kMaxFaultChars = 24;

// True when the text holds ",", "{", "，" or "｛" where a character begins.
bool IsByteFieldByteSet(std::string_view text, CodePage cp);

// Reads the byte field's text; empty or white-space-only text gives no bytes.
ByteFieldReading ReadByteField(std::string_view text, CodePage cp);

// The same reading taken one character at a time; ReadByteField must always agree with it.
ByteFieldReading ReadByteFieldByCharacter(std::string_view text, CodePage cp);

// Two upper-case hex digits per byte, separated by single spaces: "05 0A FF".
std::string BytesToHexText(std::string_view bytes);

}  // namespace quillon
