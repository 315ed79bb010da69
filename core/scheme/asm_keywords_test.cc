/*
 * Checks the assembler keyword lists as a whitespace-splitting reader sees them. It checks each
 * list's exact byte length, its count of distinct words, that no list starts or ends with a space,
 * and where the one double space sits. It also pins the register and operand-size texts exactly
 * and checks which list holds jmp, call and loop.
 */
#include "scheme/asm_keywords.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace quillon {
namespace {

// Splits on any run of whitespace, as the lexer does, and collects the words in a set, so a word
// that appears twice counts once.
std::set<std::string> Words(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::set<std::string> words;
  for (std::string word; in >> word;) words.insert(word);
  return words;
}

TEST(AsmKeywordsTest, ListsAsTheLexerGetsThem) {
  struct Case {
    std::string_view text;
    size_t length;
    size_t words;
  };
  const Case cases[] = {
      {kAsmInstructionWords, 1740, 310},
      {kAsmRegisterWords, 83, 25},
      {kAsmOperandSizeWords, 34, 8},
      {kAsmJumpWords, 133, 34},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.text.size(), c.length);
    EXPECT_EQ(Words(c.text).size(), c.words);
    EXPECT_NE(c.text.front(), ' ');
    EXPECT_NE(c.text.back(), ' ');
  }
  // The one run of two spaces.
  EXPECT_NE(kAsmInstructionWords.find("sbb  scas"), std::string_view::npos);
  // find gives the first double space; sbb's position plus 3 is the space right after sbb, so that
  // run is the first double space in the list.
  EXPECT_EQ(kAsmInstructionWords.find("  "), kAsmInstructionWords.find("sbb  scas") + 3);
  EXPECT_EQ(std::string(kAsmRegisterWords),
            "eax ebx ecx edx edi esi ebp esp eip ah al ax bh bl bp bx ch cl cs cx dh di dl ds dx");
  EXPECT_EQ(std::string(kAsmOperandSizeWords), "dword byte word qword ptr ss ds fs");
  EXPECT_TRUE(Words(kAsmJumpWords).count("jmp"));
  EXPECT_TRUE(Words(kAsmJumpWords).count("call"));
  EXPECT_FALSE(Words(kAsmInstructionWords).count("jmp"));
  EXPECT_TRUE(Words(kAsmInstructionWords).count("loop"));
}

}  // namespace
}  // namespace quillon
