/*
 * Tests CheckRoundTrip and PositionFreeInstruction against the real tools. Each listing comes from
 * running ecx_asm on bytes written to a scratch file and parsing its output with ParseListing; the
 * rows then go through CheckRoundTrip with the fixture's options. The verdict cases compare the
 * marks with expected hex or with the start of the message. A cross-check assembles sampled rows
 * one at a time with eax_asm under an org line. The last tests cover a missing assembler,
 * cancellation and the time limit. The fixture keeps scratch inputs (m_dir) apart from the check's
 * work directory (m_work), which Check requires to be empty after every run.
 */
#include "tools/round_trip.h"

#include <atomic>
#include <cerrno>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "listing/listing.h"
#include "platform/file_ops.h"
#include "platform/program_folder.h"
#include "testsupport/scoped_env.h"
#include "testsupport/scoped_temp_dir.h"

namespace quillon {
namespace {

// Reads pairs of hex digits and skips single spaces, so "03 C3" gives the two bytes 0x03 and 0xC3.
// The condition i + 1 < size drops a lone trailing character.
std::string Bytes(std::string_view hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size();) {
    if (hex[i] == ' ') {
      ++i;
      continue;
    }
    bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    i += 2;
  }
  return bytes;
}

// The inverse of Bytes: upper-case pairs joined by one space, the form of the listing's bytes
// column, so a row's Cell(3) can be compared with it as text. For example, 0x01 0xD8 gives "01
// D8".
std::string Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char b : bytes) {
    if (!hex.empty()) hex.push_back(' ');
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 15]);
  }
  return hex;
}

// A fixed seed gives the same code on every run; each byte is the low eight bits of one draw.
std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
  return bytes;
}

class RoundTripTest : public testing::Test {
 protected:
  // The listing of bytes as the disassemble command makes it.
  std::vector<ListingRow> Listing(const std::string& bytes, int bits, uint64_t origin) {
    const std::string file = m_dir.File("code.bin");
    EXPECT_TRUE(WriteWholeFile(file, bytes));
    ConsoleToolOptions options;
    options.own_folder = ProgramFolder();
    // The origin is passed in decimal, as std::to_string writes it, and is the address the listing
    // starts counting from.
    const ConsoleToolResult result = RunConsoleTool(
        {"ecx_asm", "-b", std::to_string(bits), "-o", std::to_string(origin), file}, options);
    EXPECT_TRUE(result.Succeeded()) << result.standard_error;
    // Deleting the input leaves m_dir free for the next listing and for AloneAtItsAddress.
    DeleteWholeFile(file);
    return ParseListing(result.standard_output, CodePage::kUtf8);
  }

  RoundTripResult Check(const std::vector<ListingRow>& rows, int bits) {
    // Only bits is set here, so the other option changes a test makes (tool_folder, cancel,
    // time_limit) stay in force for every later Check in that test.
    m_options.bits = bits;
    RoundTripResult result = CheckRoundTrip(rows, m_options);
    // Every run's files are gone, whatever the outcome.
    EXPECT_TRUE(DirectoryEntries(m_work.path()).empty());
    return result;
  }

  ScopedTempDir m_dir;
  ScopedTempDir m_work;
  // m_work is declared before this member and so is constructed first; without that, its path
  // would not exist yet when the designated initializer reads it.
  RoundTripOptions m_options{.work_directory = m_work.path(), .tool_folder = ProgramFolder()};
};

// Worked case: "jmp 0x1007" at 0x1002 has the offset 0x1007 - 0x1002 = 5 and becomes "jmp
// ($-$$)+0x5". "call 0x1" at 0xfffe gives the negative offset -0xfffd.
TEST(PositionFreeInstructionTest, RelativeTargetsBecomeOffsetsFromTheLine) {
  struct Case {
    const char* instruction;
    uint64_t address;
    const char* expected;
  };
  const Case kCases[] = {
      {"jmp 0x1007", 0x1002, "jmp ($-$$)+0x5"},
      {"jmp short 0x1000", 0x1008, "jmp short ($-$$)-0x8"},
      {"jz near 0x1121", 0x101b, "jz near ($-$$)+0x106"},
      {"cs jz 0x13", 0xb, "cs jz ($-$$)+0x8"},
      {"bnd jmp 0x16", 0x10, "bnd jmp ($-$$)+0x6"},
      {"loop 0x7,ecx", 0x6, "loop ($-$$)+0x1,ecx"},
      {"jmp word 0x12", 0xe, "jmp word ($-$$)+0x4"},
      {"xbegin 0x17", 0x11, "xbegin ($-$$)+0x6"},
      {"call 0x1", 0xfffe, "call ($-$$)-0xfffd"},
      {"call 0x140001005", 0x140001000, "call ($-$$)+0x5"},
      // Absolute operands and other instructions stay as they are.
      {"call 0x0:0x0", 0x10001, "call 0x0:0x0"},
      {"jmp [rel 0x11]", 0xb, "jmp [rel 0x11]"},
      {"jmp eax", 0, "jmp eax"},
      {"mov eax,0x1007", 0x1000, "mov eax,0x1007"},
      {"push dword 0x1007", 0x1000, "push dword 0x1007"},
      {"db 0x0f", 0, "db 0x0f"},
      {"ret", 0, "ret"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(PositionFreeInstruction(c.instruction, c.address), c.expected) << c.instruction;
  }
}

struct Expected {
  size_t row;
  RoundTripVerdict verdict;
  const char* detail;  // the bytes nasm gives, or the start of its message
};

struct VerdictCase {
  const char* name;
  int bits;
  uint64_t origin;
  const char* bytes;
  // The number of listing rows that ecx_asm makes from the bytes; it is asserted before the check
  // so that a change in the disassembler shows up first.
  size_t rows;
  std::vector<Expected> marks;  // every row not named here comes back the same
};

TEST_F(RoundTripTest, EachRowIsJudgedAtItsOwnAddress) {
  using enum RoundTripVerdict;
  // In the jump case, "74 05" at 0x401005 targets 0x40100C. The near form "0F 84" is six bytes
  // long and ends at 0x40100B, so its displacement is 1.
  const VerdictCase kCases[] = {
      {"ordinary code", 32, 0, "55 89 E5 83 EC 10 8B 45 08 01 D8 C9 C3", 7, {}},
      {"add eax,ebx from 03 C3", 32, 0, "03 C3", 1, {{0, kDifferent, "01 D8"}}},
      // A numeric target keeps a near jump near; a short conditional jump comes back near.
      {"near and short jumps",
       32,
       0x401000,
       "E9 00 00 00 00 74 05 EB FE",
       3,
       {{1, kDifferent, "0F 84 01 00 00 00"}}},
      // The undefined 0F 04 is listed as "db 0x0f", which gives the byte back.
      {"undefined opcode", 32, 0, "0F 04 90 90", 3, {}},
      {"redundant prefix", 32, 0, "66 66 90 26 90 F0 90", 3, {{0, kDifferent, "66 90"}}},
      {"rejected by nasm",
       32,
       0,
       "C4 C2 B1 AD 07 90",
       2,
       {{0, kRejected, "invalid operands in non-64-bit mode"}}},
      // The first row comes back one byte longer; the rows after it still match.
      {"longer row before matching ones",
       32,
       0x1000,
       "74 00 EB FE E2 FC E8 F7 FF FF FF 90",
       5,
       {{0, kDifferent, "0F 84 FC FF FF FF"}}},
      {"16-bit at 0x100",
       16,
       0x100,
       "E8 10 00 EB FE E2 FC 74 02 E9 00 80 E3 FE",
       6,
       {{3, kDifferent, "0F 84 00 00"}}},
      {"64-bit above 4 GiB",
       64,
       0x140001000,
       "E8 00 00 00 00 0F 84 00 01 00 00 E3 FE EB 80 C7 F8 00 00 00 00",
       5,
       {}},
      // A rip-relative operand is an absolute address to nasm.
      {"64-bit rel",
       64,
       0x1000,
       "48 8B 05 10 00 00 00",
       1,
       {{0, kDifferent, "48 8B 04 25 17 10 00 00"}}},
  };
  for (const VerdictCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<ListingRow> rows = Listing(Bytes(c.bytes), c.bits, c.origin);
    ASSERT_EQ(rows.size(), c.rows);
    const RoundTripResult result = Check(rows, c.bits);
    ASSERT_EQ(result.failure, RoundTripFailure::kNone) << result.detail;
    EXPECT_EQ(result.checked_rows, c.rows);
    // Marks are matched by position, which relies on CheckRoundTrip returning them in ascending
    // row order.
    ASSERT_EQ(result.marks.size(), c.marks.size());
    for (size_t i = 0; i < c.marks.size(); ++i) {
      const RoundTripMark& mark = result.marks[i];
      SCOPED_TRACE(std::string(rows[mark.row].Cell(4)));
      EXPECT_EQ(mark.row, c.marks[i].row);
      EXPECT_EQ(mark.verdict, c.marks[i].verdict);
      if (c.marks[i].verdict == kDifferent) {
        EXPECT_EQ(Hex(mark.bytes), c.marks[i].detail);
      } else {
        // Only the start of the message is compared, since the assembler may add more after it.
        EXPECT_TRUE(mark.message.starts_with(c.marks[i].detail)) << mark.message;
      }
    }
  }
}

TEST_F(RoundTripTest, RowsWithoutAddressBytesOrInstructionAreNotJudged) {
  // Built by hand: the second row has nothing, the third has no bytes, and the fourth has the
  // address "zz". Only the first and fifth rows are judged, and only the fifth, index 4 (03 C3),
  // comes back as other bytes.
  const std::vector<ListingRow> rows = {
      {{"1", "00000000", "1 216", "01 D8", "add eax,ebx"}},
      {{"2", "", "", "", ""}},
      {{"3", "00000002", "", "", "nop"}},
      {{"4", "zz", "144", "90", "nop"}},
      {{"5", "00000003", "3 195", "03 C3", "add eax,ebx"}},
  };
  const RoundTripResult result = Check(rows, 32);
  ASSERT_EQ(result.failure, RoundTripFailure::kNone);
  EXPECT_EQ(result.checked_rows, 2u);
  ASSERT_EQ(result.marks.size(), 1u);
  EXPECT_EQ(result.marks[0].row, 4u);
  EXPECT_EQ(Hex(result.marks[0].bytes), "01 D8");
}

// What nasm gives for one row assembled alone at the row's address, as the user's own
// source with an org line would.
struct Alone {
  bool rejected = false;
  std::string bytes;
  std::string errors;
};

Alone AloneAtItsAddress(const ListingRow& row, int bits, const ScopedTempDir& dir) {
  const std::string source = dir.File("alone.asm");
  const std::string output = dir.File("alone.bin");
  // The address column is used as hex digits after "0x", so each row is assembled as if the user's
  // source started at that row.
  WriteWholeFile(source, "bits " + std::to_string(bits) + "\norg 0x" + std::string(row.Cell(1)) +
                             "\n" + std::string(row.Cell(4)) + "\n");
  ConsoleToolOptions options;
  options.own_folder = ProgramFolder();
  const ConsoleToolResult result =
      RunConsoleTool({"eax_asm", "-w-all", "-f", "bin", "-o", output, source}, options);
  Alone alone{!result.Succeeded(), ReadWholeFile(output), result.standard_error};
  DeleteWholeFile(output);
  return alone;
}

// A plain substring match anywhere in the text, so any instruction with a "j" in it counts. That
// only widens which rows are sampled as branches.
bool IsBranch(std::string_view instruction) {
  for (std::string_view word : {"j", "call ", "loop", "xbegin "}) {
    if (instruction.find(word) != std::string_view::npos) return true;
  }
  return false;
}

// The check assembles all rows in one source; this compares a sample of them with rows
// assembled one by one at their own address: jumps and calls above all, rows the check
// marks, and every twentieth other row.
TEST_F(RoundTripTest, AgreesWithEachRowAssembledAloneAtItsAddress) {
  struct Mode {
    int bits;
    uint64_t origin;
  };
  for (const Mode mode : {Mode{16, 0x7c00}, Mode{32, 0x401000}, Mode{64, 0x140001000}}) {
    SCOPED_TRACE(mode.bits);
    const std::vector<ListingRow> rows =
        Listing(RandomBytes(8192, static_cast<unsigned>(mode.bits)), mode.bits, mode.origin);
    const RoundTripResult result = Check(rows, mode.bits);
    ASSERT_EQ(result.failure, RoundTripFailure::kNone) << result.detail;
    std::vector<const RoundTripMark*> mark_of(rows.size(), nullptr);
    // mark_of gives each row its mark or null in constant time, for the sampling loop below.
    for (const RoundTripMark& mark : result.marks) mark_of[mark.row] = &mark;

    int branches = 0, marked = 0, others = 0, differing = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      // Continuation lines of long instructions have no address; they are not judged.
      if (rows[i].Cell(1).empty() || rows[i].Cell(1).front() == ' ') continue;
      const RoundTripMark* mark = mark_of[i];
      // A row falls into exactly one group: branches come first, then marked rows, then all
      // others.
      int& kind = IsBranch(rows[i].Cell(4)) ? branches : mark ? marked : others;
      // At most 40 rows per group are assembled one at a time; among the other rows, only those
      // whose index is a multiple of 20 are sampled.
      if (kind >= 40 || (&kind == &others && i % 20 != 0)) continue;
      ++kind;
      SCOPED_TRACE(std::string(rows[i].Cell(1)) + "  " + std::string(rows[i].Cell(4)));
      const Alone alone = AloneAtItsAddress(rows[i], mode.bits, m_dir);
      if (alone.rejected) {
        // A row rejected on its own must also be rejected by the check. The check's message has no
        // file and line, so it has to appear somewhere inside the full error text.
        ASSERT_NE(mark, nullptr) << alone.errors;
        EXPECT_EQ(mark->verdict, RoundTripVerdict::kRejected) << alone.errors;
        EXPECT_NE(alone.errors.find(mark->message), std::string::npos) << alone.errors;
      } else if (mark) {
        ++differing;
        EXPECT_EQ(mark->verdict, RoundTripVerdict::kDifferent);
        EXPECT_EQ(Hex(mark->bytes), Hex(alone.bytes));
      } else {
        // An unmarked row must assemble alone to exactly its listed bytes.
        EXPECT_EQ(rows[i].Cell(3), Hex(alone.bytes));
      }
    }
    EXPECT_GE(branches, 20);
    // Requires at least one differing row, so that the byte comparison for kDifferent is actually
    // exercised in each mode.
    EXPECT_GT(differing, 0);
  }
}

TEST_F(RoundTripTest, AMissingAssemblerIsAFailure) {
  const std::vector<ListingRow> rows = Listing(Bytes("90"), 32, 0);
  // Both the tool folder and PATH point at m_dir, which holds no eax_asm, so the lookup ends in
  // ENOENT.
  m_options.tool_folder = m_dir.path();
  ScopedEnv path("PATH", m_dir.path());
  const RoundTripResult result = Check(rows, 32);
  EXPECT_EQ(result.failure, RoundTripFailure::kNotStarted);
  EXPECT_EQ(result.error, ENOENT);
  EXPECT_TRUE(result.marks.empty());
}

TEST_F(RoundTripTest, ACancelledCheckStopsAndLeavesNoFiles) {
  // 256 KiB of random code keeps the runs going long enough for the 50 ms cancel to land
  // mid-check.
  const std::vector<ListingRow> rows = Listing(RandomBytes(256 << 10, 7), 32, 0);
  ToolCancel cancelled;
  cancelled.Cancel();
  m_options.cancel = &cancelled;
  EXPECT_EQ(Check(rows, 32).failure, RoundTripFailure::kCancelled);

  // Cancelled from another thread while the runs go on.
  ToolCancel cancel;
  m_options.cancel = &cancel;
  std::thread canceller([&cancel] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    cancel.Cancel();
  });
  const RoundTripResult result = Check(rows, 32);
  // Joined before the result is examined, so that the thread never outlives the cancel flag it
  // refers to.
  canceller.join();
  EXPECT_EQ(result.failure, RoundTripFailure::kCancelled);
  EXPECT_TRUE(result.marks.empty());
}

TEST_F(RoundTripTest, ARunBeyondTheTimeLimitStopsTheCheck) {
  const std::vector<ListingRow> rows = Listing(RandomBytes(256 << 10, 8), 32, 0);
  // One millisecond is too short for any run over 256 KiB of code, so the check must end with
  // kTimedOut and no marks.
  m_options.time_limit = std::chrono::milliseconds(1);
  const RoundTripResult result = Check(rows, 32);
  EXPECT_EQ(result.failure, RoundTripFailure::kTimedOut);
  EXPECT_TRUE(result.marks.empty());
}

}  // namespace
}  // namespace quillon
