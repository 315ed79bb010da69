/*
 * Reads the mode and origin a source chooses and parses plain numbers in nasm's notations.
 * ReadSourceMode splits the text at each '\n' and strips the comment and surrounding blanks from
 * each line. It then removes square brackets and a leading label, and takes the first word,
 * lowercased, to decide what the line is. The "org" branch and ModeOf both read their numbers
 * through ReadNasmNumber, which normalises the text and hands the digits to ReadDigits.
 */
#include "tools/source_mode.h"

#include <array>
#include <cctype>

namespace quillon {

namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// '\n' is left out because it only separates lines here; '\r' is in, so a CRLF line end trims
// away.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// The line without its comment; a ";" inside a quoted string does not start one.
std::string_view WithoutComment(std::string_view line) {
  // The quote character now open, or 0 outside any. An unclosed quote keeps the rest of the line,
  // so a ';' after it does not start a comment.
  char quote = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"' || c == '`') {
      quote = c;
    } else if (c == ';') {
      return line.substr(0, i);
    }
  }
  return line;
}

bool IsWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.' || c == '$' ||
         c == '#' || c == '@' || c == '~' || c == '?';
}

std::string LowerWord(std::string_view word) {
  std::string out(word);
  for (char& c : out) c = Lower(c);
  return out;
}

// Directives that set no mode and emit no bytes: they may stand before the first
// instruction without ending the part in which the mode is read.
bool IsQuietDirective(const std::string& word) {
  static constexpr std::array<std::string_view, 13> kWords = {
      "section", "segment", "cpu",   "default",  "global", "extern",  "common",
      "static",  "warning", "float", "absolute", "struc",  "endstruc"};
  for (std::string_view w : kWords) {
    if (word == w) return true;
  }
  return false;
}

// Only lowercase letters count, since ReadNasmNumber lowercases the text before calling.
bool DigitValue(char c, unsigned base, unsigned* value) {
  unsigned v = 0;
  if (c >= '0' && c <= '9') {
    v = static_cast<unsigned>(c - '0');
  } else if (c >= 'a' && c <= 'f') {
    v = static_cast<unsigned>(c - 'a' + 10);
  } else {
    return false;
  }
  if (v >= base) return false;
  *value = v;
  return true;
}

bool ReadDigits(std::string_view digits, unsigned base, uint64_t* value) {
  if (digits.empty()) return false;
  uint64_t result = 0;
  for (char c : digits) {
    unsigned digit = 0;
    if (!DigitValue(c, base, &digit)) return false;
    // Returns false before result * base + digit would pass UINT64_MAX, so "99999999999999999999"
    // (over 2^64) fails instead of wrapping.
    if (result > (UINT64_MAX - digit) / base) return false;
    result = result * base + digit;
  }
  *value = result;
  return true;
}

// The mode a "bits"/"use" line selects, or 0 when the line selects none.
int ModeOf(const std::string& word, std::string_view rest) {
  // "use16" and the like must stand alone; "bits" needs a number that is exactly 16, 32 or 64.
  if (word == "use16" && rest.empty()) return 16;
  if (word == "use32" && rest.empty()) return 32;
  if (word == "use64" && rest.empty()) return 64;
  if (word != "bits") return 0;
  uint64_t value = 0;
  if (!ReadNasmNumber(rest, &value)) return 0;
  return value == 16 || value == 32 || value == 64 ? static_cast<int>(value) : 0;
}

}  // namespace

bool ReadNasmNumber(std::string_view text, uint64_t* value) {
  std::string t;
  for (char c : Trim(text)) {
    if (c != '_') t.push_back(Lower(c));
  }
  // '$' means hex only when a digit follows: "$100" is 256, while "$ff" fails at the next check.
  if (t.size() >= 2 && t[0] == '$' && std::isdigit(static_cast<unsigned char>(t[1]))) {
    return ReadDigits(std::string_view(t).substr(1), 16, value);
  }
  if (t.empty() || !std::isdigit(static_cast<unsigned char>(t[0]))) return false;
  const std::string_view v = t;
  // A 0-prefix needs at least one digit after its letter. A binary or decimal prefix whose digits
  // do not read falls through to the suffix forms.
  if (v.size() > 2 && v[0] == '0') {
    switch (v[1]) {
      case 'x':
      case 'h':
        return ReadDigits(v.substr(2), 16, value);
      case 'o':
      case 'q':
        return ReadDigits(v.substr(2), 8, value);
      case 'b':
      case 'y':
        if (ReadDigits(v.substr(2), 2, value)) return true;
        break;  // "0b1h" and the like are hexadecimal with a suffix
      case 'd':
      case 't':
        if (ReadDigits(v.substr(2), 10, value)) return true;
        break;
      default:
        break;
    }
  }
  // The last character picks the base. "0c00h" has no known prefix letter, so it reads "0c00" as
  // hex, 0xC00; a final digit reads the whole text as decimal.
  const std::string_view body = v.substr(0, v.size() - 1);
  switch (v.back()) {
    case 'h':
    case 'x':
      return ReadDigits(body, 16, value);
    case 'o':
    case 'q':
      return ReadDigits(body, 8, value);
    case 'b':
    case 'y':
      return ReadDigits(body, 2, value);
    case 'd':
    case 't':
      return ReadDigits(body, 10, value);
    default:
      return ReadDigits(v, 10, value);
  }
}

SourceMode ReadSourceMode(std::string_view source) {
  SourceMode mode;
  bool seen_instruction = false;
  bool seen_org = false;
  int line_number = 0;
  while (!source.empty()) {
    ++line_number;
    const size_t end = source.find('\n');
    std::string_view line = source.substr(0, end);
    source.remove_prefix(end == std::string_view::npos ? source.size() : end + 1);

    line = Trim(WithoutComment(line));
    if (line.empty() || line.front() == '%') continue;
    bool bracketed = false;
    if (line.front() == '[' && line.back() == ']') {
      bracketed = true;
      line = Trim(line.substr(1, line.size() - 2));
    }
    size_t word_end = 0;
    while (word_end < line.size() && IsWordChar(line[word_end])) ++word_end;
    // A bracketed line is never taken as a label. After a label, the rest of the line is read as
    // if it stood alone, so "start: ret" counts as an instruction.
    if (!bracketed && word_end < line.size() && line[word_end] == ':') {
      // A label, possibly followed by what the line holds besides.
      line = Trim(line.substr(word_end + 1));
      if (line.empty()) continue;
      word_end = 0;
      while (word_end < line.size() && IsWordChar(line[word_end])) ++word_end;
    }
    const std::string word = LowerWord(line.substr(0, word_end));
    const std::string_view rest = Trim(line.substr(word_end));

    if (word == "org") {
      // Only the first org is taken, wherever it stands. An unreadable value leaves origin 0 and
      // records the line.
      if (!seen_org) {
        seen_org = true;
        if (!ReadNasmNumber(rest, &mode.origin)) {
          mode.origin = 0;
          mode.unread_org_line = line_number;
        }
      }
      continue;
    }
    if (const int bits = ModeOf(word, rest); bits != 0) {
      // Before any instruction, the last mode line wins. Afterwards, only the first line that
      // differs from that mode is kept: "bits 16, ret, bits 16, nop, bits 32" gives switch_line 5.
      if (!seen_instruction) {
        mode.bits = bits;
      } else if (bits != mode.bits && mode.switch_line == 0) {
        mode.switch_line = line_number;
        mode.switch_bits = bits;
      }
      continue;
    }
    if (bracketed || IsQuietDirective(word)) continue;
    // "name equ value" defines a constant.
    if (LowerWord(rest.substr(0, 3)) == "equ" && (rest.size() == 3 || IsSpace(rest[3]))) {
      continue;
    }
    seen_instruction = true;
  }
  return mode;
}

}  // namespace quillon
