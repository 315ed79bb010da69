/*
 * Feeds sample nasm output to FirstAssemblerError and CollectAssemblerWarnings and checks the line
 * number and message each returns.
 */
#include "tools/assembler_error.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(AssemblerErrorTest, FirstErrorAndItsLine) {
  // The space in the path checks that the prefix is matched as plain text.
  const std::string source = "/tmp/q x/1a2b.tmp";
  struct Case {
    std::string standard_error;
    int line;
    std::string message;
  };
  const Case cases[] = {
      {source + ":3: error: parser: instruction expected\n", 3, "parser: instruction expected"},
      {source + ":2: warning: byte data exceeds bounds [-w+number-overflow]\r\n" + source +
           ":14: error: invalid combination of opcode and operands\n" + source +
           ":20: error: later\n",
       14, "invalid combination of opcode and operands"},
      {"zz.inc:5: error: inside an include\n" + source + ":9: error: not first\n", 0,
       "inside an include"},
      {"nasm: fatal: unable to open input file `" + source + "' No such file or directory\n", 0,
       "unable to open input file `" + source + "' No such file or directory"},
      {"\neax_asm: nasm not found on PATH; install nasm\n", 0,
       "eax_asm: nasm not found on PATH; install nasm"},
      {source + "x:3: error: another file\n", 0, "another file"},
      {source + ":: error: no digits\n", 0, "no digits"},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.standard_error);
    const AssemblerError error = FirstAssemblerError(c.standard_error, source);
    EXPECT_EQ(error.line, c.line);
    EXPECT_EQ(error.message, c.message);
  }
}

TEST(AssemblerErrorTest, WarningsAreCountedAndTheFirstKept) {
  const std::string source = "/tmp/1a2b.tmp";
  // The first warning's CR and "[-w+...]" suffix are both removed, and the second warning only
  // raises the count.
  const AssemblerWarnings two = CollectAssemblerWarnings(
      source + ":2: warning: byte data exceeds bounds [-w+number-overflow]\r\n" + source +
          ":3: warning: word data exceeds bounds [-w+number-overflow]\n",
      source);
  EXPECT_EQ(two.count, 2);
  EXPECT_EQ(two.first.line, 2);
  EXPECT_EQ(two.first.message, "byte data exceeds bounds");

  const AssemblerWarnings included =
      CollectAssemblerWarnings("a.inc:7: warning: label alone [-w+label-orphan]\n", source);
  EXPECT_EQ(included.count, 1);
  EXPECT_EQ(included.first.line, 0);
  EXPECT_EQ(included.first.message, "label alone");

  // Error lines are not warnings.
  EXPECT_EQ(CollectAssemblerWarnings(source + ":4: error: not a warning\n", source).count, 0);
  // Empty output gives no warnings.
  EXPECT_EQ(CollectAssemblerWarnings("", source).count, 0);
}

}  // namespace
}  // namespace quillon
