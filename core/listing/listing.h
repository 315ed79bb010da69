#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "listing/listing_row.h"
#include "text/codepage.h"

namespace quillon {

// The disassembler's output as listing rows, one per "\r\n" line: the 1-based line
// number, the address (text before the first "  "), the decimal and hexadecimal byte
// cells made from the second field, and the instruction (text after the last "  ", or
// the whole line when it holds none). Fields that a line lacks leave their cells empty.
std::vector<ListingRow> ParseListing(std::string_view tool_output, CodePage cp);

// The same rows appended to rows, numbered on from those already there.
void AppendListingRows(std::string_view tool_output, CodePage cp, std::vector<ListingRow>* rows);

// The editor's text for the rows: each instruction followed by "\r\n".
std::string ListingEditorText(const std::vector<ListingRow>& rows);

// The byte cells of one row from its digits field, cut into two-character pieces from the
// start (an odd last character stands alone): first the decimal cell, HexPairToDecimal of
// each piece, then the hexadecimal cell, the pieces as they stand; both joined by single
// spaces. "89E5" gives {"137 229", "89 E5"}.
std::pair<std::string, std::string> ListingByteCells(std::string_view digits);

}  // namespace quillon
