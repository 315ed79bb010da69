#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

// The mode and origin the assembler used for a source, so that its bytes are disassembled
// the same way. Read from the source's own directive lines.
struct SourceMode {
  int bits = 32;            // 16, 32 or 64: the last "bits"/"use" before the first instruction
  uint64_t origin = 0;      // the value of the first "org"
  int switch_line = 0;      // the first line after the first instruction that changes the mode
  int switch_bits = 0;      // the mode that line selects
  int unread_org_line = 0;  // an "org" whose value is an expression this reader does not take
};

// Reads the editor's text (line 1 is its first line) in front of which the assembler got
// "bits 32". Recognised, with or without square brackets and in any letter case: "bits N",
// "use16", "use32", "use64" and "org N" (N a plain number in any of nasm's notations).
// Lines of other directives, labels alone, preprocessor lines, comments and blank lines
// come before the first instruction without ending it; any other line is an instruction.
SourceMode ReadSourceMode(std::string_view source);

// nasm's notations of a plain number: decimal, 0x/0h/$ and h/x suffix hex, 0o/0q and o/q
// suffix octal, 0b/0y and b/y suffix binary, 0d/0t and d/t suffix decimal, "_" between
// digits. False for anything else or a value past 64 bits.
bool ReadNasmNumber(std::string_view text, uint64_t* value);

}  // namespace quillon
