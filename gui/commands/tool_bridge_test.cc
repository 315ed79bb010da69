/*
 * Tests the assemble and disassemble commands against real controls: the fixture wires an editor,
 * byte field, listing and status bar into a ToolBridge whose ToolJob runs each command beside the
 * window, and Run waits for that job before any check. Most tests first put in an old state, then
 * check that a success replaces the byte field, listing and editor together and that a failure
 * keeps them whole while the status bar gives the cause. Failures are forced by pointing
 * tool_folder at a folder of shell-script fakes or by emptying PATH. TearDown checks after every
 * test that the commands left nothing in the private temporary folder.
 */
#include "commands/tool_bridge.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bytes/byte_notation.h"
#include "commands/tool_job.h"
#include "controls/code_style_edit.h"
#include "controls/edit_box.h"
#include "controls/list_view.h"
#include "controls/status_bar.h"
#include "platform/file_ops.h"
#include "platform/program_folder.h"
#include "testsupport/scoped_env.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/wait_for_job.h"
#include "tools/console_runner.h"

namespace quillon {
namespace {

using Row = std::vector<std::string>;

class ToolBridgeTest : public testing::Test {
 protected:
  // m_temp's initializer calls m_dir.File, which works only because m_dir is declared before
  // m_temp; the folder is made with mode 0700 and holds both of the commands' temporary paths.
  ToolBridgeTest() : m_listing(CodePage::kUtf8), m_temp(m_dir.File("temp")) {
    ::mkdir(m_temp.c_str(), 0700);
    m_bridge.editor = &m_editor;
    m_bridge.bytes = &m_bytes;
    m_bridge.listing = &m_listing;
    m_bridge.status = &m_status;
    // Both tool files sit in m_temp, so a command that leaves either one behind fails TearDown.
    m_bridge.source_path = m_temp + "/1a2b.tmp";
    m_bridge.binary_path = m_temp + "/1a2c.tmp";
    m_bridge.code_page = CodePage::kUtf8;
    // The real eax_asm and ecx_asm are looked for beside the test program; tests that fake one
    // point tool_folder elsewhere for that test only.
    m_bridge.tool_folder = ProgramFolder();
    // With a job set, each command only starts its work and returns, so every check has to come
    // after WaitForJob.
    m_bridge.job = &m_job;
  }

  // Gives the command and waits, the event loop running, until its result is on screen.
  void Run(void (*command)(const ToolBridge&)) {
    // Without the wait that follows, the checks would still see the state from before the command.
    command(m_bridge);
    WaitForJob(m_job);
  }

  // Whatever the command did, it left no temporary file behind.
  void TearDown() override { EXPECT_EQ(DirectoryEntries(m_temp), std::vector<std::string>()); }

  // Copies every cell of every row into strings, so a whole listing compares in one EXPECT_EQ; the
  // columns are row number, address, decimal bytes, hex bytes and instruction.
  std::vector<Row> Rows() const {
    std::vector<Row> rows;
    for (int i = 0; i < m_listing.RowCount(); ++i) {
      Row& row = rows.emplace_back();
      for (int c = 0; c < ListingRow::kColumns; ++c) row.emplace_back(m_listing.Row(i).Cell(c));
    }
    return rows;
  }

  // A state that a command must either replace or keep whole.
  void FillWithOldState() {
    // Each part of this state differs from every result the tests expect, so a partial update
    // shows up as a mismatch.
    m_editor.SetText("old text\r\n");
    m_bytes.SetText(QStringLiteral("{1,2}"));
    m_listing.ReplaceRows({ListingRow{{"1", "00000000", "1", "01", "old"}}});
    m_status.ShowText(QStringLiteral("earlier message"));
  }
  // The status bar is left out here because every failure writes its own message there.
  void ExpectOldStateKept() {
    EXPECT_EQ(m_editor.Text(), "old text\r\n");
    EXPECT_EQ(m_bytes.Text(), QStringLiteral("{1,2}"));
    EXPECT_EQ(Rows(), (std::vector<Row>{{"1", "00000000", "1", "01", "old"}}));
  }

  // Returns the caret's zero-based line, so an error on the source's third line reads as 2.
  long CaretLine() {
    const long position = m_editor.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    return m_editor.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION,
                                  static_cast<unsigned long>(position));
  }

  ScopedTempDir m_dir;
  CodeStyleEdit m_editor;
  EditBox m_bytes;
  ListView m_listing;
  StatusBar m_status;
  std::string m_temp;
  // m_job takes m_status, which is declared before it and so is built first.
  ToolJob m_job{&m_status};
  ToolBridge m_bridge;
};

// The comment and the blank line are dropped: the editor gets the disassembler's text back, one
// line per instruction, each ending in CRLF, and the bytes 55 89 E5 C3 show in decimal as
// {85,137,229,195}.
TEST_F(ToolBridgeTest, AssemblesSourceToBytesAndDisassemblesThemBack) {
  FillWithOldState();
  m_editor.SetText("push ebp\r\nmov ebp,esp ; frame\r\n\r\nret");
  Run(Assemble);
  EXPECT_EQ(m_bytes.Text(), QStringLiteral("{85,137,229,195}"));
  EXPECT_EQ(Rows(), (std::vector<Row>{{"1", "00000000", "85", "55", "push ebp"},
                                      {"2", "00000001", "137 229", "89 E5", "mov ebp,esp"},
                                      {"3", "00000003", "195", "C3", "ret"}}));
  EXPECT_EQ(m_editor.Text(), "push ebp\r\nmov ebp,esp\r\nret\r\n");
  EXPECT_EQ(m_status.Text(), QString());
}

TEST_F(ToolBridgeTest, AssembleEdgeSources) {
  struct Case {
    std::string source;
    QString bytes;
    std::vector<Row> rows;
    std::string editor;
    QString status;
  };
  // An empty or comment-only source is a success with no bytes: the field shows {} and the listing
  // and editor are emptied. In the mode case, C3 and CC decode the same in 16-bit and 32-bit mode,
  // so the rows are right even though the note says the listing kept the first mode.
  const Case cases[] = {
      {"nop", QStringLiteral("{144}"), {{"1", "00000000", "144", "90", "nop"}}, "nop\r\n", {}},
      {"", QStringLiteral("{}"), {}, "", {}},
      {"; only a comment\r\n", QStringLiteral("{}"), {}, "", {}},
      // A mode line of the user's own after the one put in front.
      {"bits 16\r\nret\r\nbits 32\r\nint3",
       QStringLiteral("{195,204}"),
       {{"1", "00000000", "195", "C3", "ret"}, {"2", "00000001", "204", "CC", "int3"}},
       "ret\r\nint3\r\n",
       QStringLiteral("第 3 行切换到 32 位，列表仍按开头的 16 位反汇编")},
  };
  // Each case starts from the old state again and checks the temporary folder at once, so a
  // leftover from one case cannot hide behind the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    FillWithOldState();
    m_editor.SetText(c.source);
    Run(Assemble);
    EXPECT_EQ(m_bytes.Text(), c.bytes);
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(m_editor.Text(), c.editor);
    EXPECT_EQ(m_status.Text(), c.status);
    EXPECT_EQ(DirectoryEntries(m_temp), std::vector<std::string>());
  }
}

// ndisasm's own lines for code, run by hand: address, hex digits, instruction.
std::vector<Row> NdisasmByHand(const std::string& code, int bits, const std::string& origin,
                               const std::string& file) {
  // The file is deleted before the result is checked, so a failed run still leaves nothing behind.
  EXPECT_TRUE(WriteWholeFile(file, code));
  const ConsoleToolResult result =
      RunConsoleTool({"ndisasm", "-b", std::to_string(bits), "-o", origin, file}, {});
  DeleteWholeFile(file);
  EXPECT_TRUE(result.Succeeded()) << result.standard_error;
  std::vector<Row> rows;
  std::string_view out = result.standard_output;
  // Each line is cut at its first run of spaces into address, then hex digits, then the rest; for
  // example "00000000  90  nop" gives {"00000000", "90", "nop"}.
  while (!out.empty()) {
    std::string_view line = out.substr(0, out.find('\n'));
    // std::min keeps a last line without a newline from removing past the end.
    out.remove_prefix(std::min(out.size(), line.size() + 1));
    const size_t address_end = line.find(' ');
    const std::string_view address = line.substr(0, address_end);
    line.remove_prefix(address_end);
    line.remove_prefix(line.find_first_not_of(' '));
    const size_t hex_end = line.find(' ');
    const std::string_view hex = line.substr(0, hex_end);
    line.remove_prefix(hex_end);
    line.remove_prefix(line.find_first_not_of(' '));
    rows.push_back({std::string(address), std::string(hex), std::string(line)});
  }
  return rows;
}

TEST_F(ToolBridgeTest, AssembledBytesAreListedInTheSourcesModeAndOrigin) {
  struct Case {
    std::string source;
    int bits;
    std::string origin;
    QString status;
  };
  const QString no_note;
  // The mode comes from bits, use16, [bits 64] or USE64 and the origin from org, including the
  // 7c00h form; in the last case a later mode switch leaves the listing in the first mode and only
  // adds a note.
  const Case cases[] = {
      {"bits 16\r\nmov ax, 1\r\nmov eax, 2\r\npush ax\r\nret", 16, "0", no_note},
      {"bits 64\r\nmov rax, 1\r\npush r12\r\nmov eax, [rbx+r9*4]\r\nret", 64, "0", no_note},
      {"use16\r\nmov bx, 0x1234\r\ninc eax\r\nret", 16, "0", no_note},
      {"[bits 64]\r\nmov rax, rbx\r\ninc rcx\r\nret", 64, "0", no_note},
      {"USE64\r\nxor r8d, r8d\r\nret", 64, "0", no_note},
      {"org 0x100\r\nstart: mov eax, start\r\njmp start\r\ncall 0x200", 32, "0x100", no_note},
      {"org 7c00h\r\nbits 16\r\nboot: mov ax, boot\r\njmp boot\r\nint 0x19", 16, "0x7c00", no_note},
      {"bits 16\r\nmov ax, 1\r\nbits 32\r\nmov eax, 1", 16, "0",
       QStringLiteral("第 3 行切换到 32 位，列表仍按开头的 16 位反汇编")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    FillWithOldState();
    m_editor.SetText(c.source);
    Run(Assemble);
    EXPECT_EQ(m_status.Text(), c.status);
    // The bytes are read back from the field, so the expected rows come from ndisasm on exactly
    // what was shown.
    const std::string code = ReadByteField(m_bytes.Text().toStdString(), CodePage::kUtf8).bytes;
    ASSERT_FALSE(code.empty());
    const std::vector<Row> expected = NdisasmByHand(code, c.bits, c.origin, m_dir.File("code"));
    std::vector<Row> shown;
    std::string editor;
    // The listing's hex cell has a space between byte pairs, removed here to match ndisasm's
    // joined digits; the editor text expected is the instruction column joined with CRLF.
    for (const Row& row : Rows()) {
      std::string hex = row[3];
      hex.erase(std::remove(hex.begin(), hex.end(), ' '), hex.end());
      shown.push_back({row[1], hex, row[4]});
      editor += row[4] + "\r\n";
    }
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(m_editor.Text(), editor);
  }
  // Bytes typed into the field stay 32-bit code at origin 0, whatever was assembled before.
  m_bytes.SetText(QStringLiteral("B8 01 00 00 00"));
  // B8 01 00 00 00 is one mov eax,0x1 only in 32-bit mode, and its address 00000000 shows origin
  // 0, even though the last assembly was 16-bit.
  Run(Disassemble);
  EXPECT_EQ(Rows(),
            (std::vector<Row>{{"1", "00000000", "184 1 0 0 0", "B8 01 00 00 00", "mov eax,0x1"}}));
}

TEST_F(ToolBridgeTest, WarningsOfASuccessfulAssemblyAreShown) {
  struct Case {
    std::string source;
    QString bytes;
    QString status;
  };
  // 300 does not fit a byte, so nasm warns and emits 300 − 256 = 44 after B0 (176). The second
  // case counts two warnings, names the line of the first and joins the mode note to the same
  // message.
  const Case cases[] = {
      {"mov al, 300", QStringLiteral("{176,44}"),
       QStringLiteral("汇编警告 1 条，第一条（第 1 行）：byte data exceeds bounds")},
      {"nop\r\nmov al, 300\r\nmov bl, 400\r\nbits 16", QStringLiteral("{144,176,44,179,144}"),
       QStringLiteral("汇编警告 2 条，第一条（第 2 行）：byte data exceeds bounds；"
                      "第 4 行切换到 16 位，列表仍按开头的 32 位反汇编")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    FillWithOldState();
    m_editor.SetText(c.source);
    Run(Assemble);
    EXPECT_EQ(m_bytes.Text(), c.bytes);
    EXPECT_EQ(m_status.Text(), c.status);
  }
  // The next clean run clears the report.
  m_editor.SetText("nop");
  // A run with no warning leaves the status bar empty again.
  Run(Assemble);
  EXPECT_EQ(m_status.Text(), QString());
}

TEST_F(ToolBridgeTest, AssemblyWhoseDisassemblyFailsChangesNothing) {
  ScopedTempDir tools;
  // The real eax_asm is linked in so that assembly succeeds; only the fake ecx_asm fails, printing
  // one good row and then exiting with 3.
  ASSERT_EQ(::symlink((ProgramFolder() + "/eax_asm").c_str(), tools.File("eax_asm").c_str()), 0);
  const std::string fake = tools.File("ecx_asm");
  ASSERT_TRUE(WriteWholeFile(fake,
                             "#!/bin/sh\necho '00000000  90  nop'\n"
                             "echo 'ecx_asm: decoder broke' >&2\nexit 3\n"));
  ASSERT_EQ(::chmod(fake.c_str(), 0755), 0);
  m_bridge.tool_folder = tools.path();
  FillWithOldState();
  m_editor.SetText("nop");
  Run(Assemble);
  // Even the byte field keeps its old text, and the editor keeps "nop" exactly as typed, without
  // the CRLF a fill would add.
  EXPECT_EQ(m_editor.Text(), "nop");
  EXPECT_EQ(m_bytes.Text(), QStringLiteral("{1,2}"));
  EXPECT_EQ(Rows(), (std::vector<Row>{{"1", "00000000", "1", "01", "old"}}));
  EXPECT_EQ(m_status.Text(), QStringLiteral("反汇编失败，汇编结果未显示：ecx_asm: decoder broke"));
}

// The hex text and the decimal set of the same five bytes give the same rows; {} and an empty
// field give no rows and no message, and the field's own text is never rewritten.
TEST_F(ToolBridgeTest, DisassemblesEitherNotation) {
  const std::vector<Row> hex_rows = {{"1", "00000000", "225 216", "E1 D8", "loope 0xffffffda"},
                                     {"2", "00000002", "83", "53", "push ebx"},
                                     {"3", "00000003", "168 195", "A8 C3", "test al,0xc3"}};
  struct Case {
    QString field;
    std::vector<Row> rows;
    std::string editor;
  };
  const Case cases[] = {
      {QStringLiteral("E1 D8 53 A8 C3"), hex_rows,
       "loope 0xffffffda\r\npush ebx\r\ntest al,0xc3\r\n"},
      {QStringLiteral("{225,216,83,168,195}"), hex_rows,
       "loope 0xffffffda\r\npush ebx\r\ntest al,0xc3\r\n"},
      {QStringLiteral("{144}"), {{"1", "00000000", "144", "90", "nop"}}, "nop\r\n"},
      {QStringLiteral("{}"), {}, ""},
      {QString(), {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field.toStdString());
    FillWithOldState();
    m_bytes.SetText(c.field);
    Run(Disassemble);
    EXPECT_EQ(m_bytes.Text(), c.field);
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(m_editor.Text(), c.editor);
    EXPECT_EQ(m_status.Text(), QString());
  }
}

// ndisasm writes the bytes of an instruction longer than eight bytes on continuation lines;
// each instruction is still one row with all its bytes, and the editor's text assembles
// back to the same bytes.
TEST_F(ToolBridgeTest, LongInstructionsAreOneRowEachAndAssembleBack) {
  m_editor.SetText(
      "mov word [eax+0x100], 1\r\n"                           // 9 bytes
      "mov dword [eax+0x100], 1\r\n"                          // 10
      "mov dword [eax+ebx*4+0x100], 1\r\n"                    // 11
      "bextr eax, [fs:eax+ebx*4+0x12345678], 0x11223344\r\n"  // 15
      "nop\r\n");
  Run(Assemble);
  const QString bytes = m_bytes.Text();
  EXPECT_EQ(bytes, QStringLiteral("{102,199,128,0,1,0,0,1,0,199,128,0,1,0,0,1,0,0,0,199,132,152,"
                                  "0,1,0,0,1,0,0,0,100,143,234,120,16,132,152,120,86,52,18,68,"
                                  "51,34,17,144}"));
  const std::vector<Row> rows = {
      {"1", "00000000", "102 199 128 0 1 0 0 1 0", "66 C7 80 00 01 00 00 01 00",
       "mov word [eax+0x100],0x1"},
      {"2", "00000009", "199 128 0 1 0 0 1 0 0 0", "C7 80 00 01 00 00 01 00 00 00",
       "mov dword [eax+0x100],0x1"},
      {"3", "00000013", "199 132 152 0 1 0 0 1 0 0 0", "C7 84 98 00 01 00 00 01 00 00 00",
       "mov dword [eax+ebx*4+0x100],0x1"},
      {"4", "0000001E", "100 143 234 120 16 132 152 120 86 52 18 68 51 34 17",
       "64 8F EA 78 10 84 98 78 56 34 12 44 33 22 11",
       "bextr eax,dword [fs:eax+ebx*4+0x12345678],dword 0x11223344"},
      {"5", "0000002D", "144", "90", "nop"},
  };
  EXPECT_EQ(Rows(), rows);
  ASSERT_EQ(m_editor.Text(),
            "mov word [eax+0x100],0x1\r\nmov dword [eax+0x100],0x1\r\n"
            "mov dword [eax+ebx*4+0x100],0x1\r\n"
            "bextr eax,dword [fs:eax+ebx*4+0x12345678],dword 0x11223344\r\nnop\r\n");

  m_bytes.SetText(QStringLiteral("{1,2}"));
  Run(Assemble);
  EXPECT_EQ(m_status.Text(), QString());
  EXPECT_EQ(m_bytes.Text(), bytes);
  EXPECT_EQ(Rows(), rows);
}

// A mebibyte of random code, with many instructions of more than eight bytes among them:
// the rows hold every byte once, in order, each row at the address of its first byte.
TEST_F(ToolBridgeTest, RandomCodeRowsHoldEveryByteOnceInOrder) {
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(16);
  std::string bytes(kMaxToolBytes, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  std::string hex;
  // Uppercase pairs with no separators, which the field reads as hex byte text.
  for (char byte : bytes) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(byte));
    hex += pair;
  }
  m_bytes.SetText(QString::fromLatin1(hex));
  Run(Disassemble);
  ASSERT_EQ(m_status.Text(), QString());

  size_t offset = 0;
  size_t long_rows = 0;
  const int count = m_listing.RowCount();
  ASSERT_GT(count, 0);
  // offset is the sum of the bytes of all earlier rows; each row must be numbered i + 1 and sit at
  // that offset written as eight uppercase hex digits.
  for (int i = 0; i < count; ++i) {
    const ListingRow& row = m_listing.Row(i);
    ASSERT_EQ(row.Cell(0), std::to_string(i + 1));
    char address[16];
    std::snprintf(address, sizeof address, "%08zX", offset);
    ASSERT_EQ(row.Cell(1), address) << "row " << i + 1;
    const std::string_view cells = row.Cell(3);
    // n bytes take 3n − 1 characters in the hex cell, so "89 E5" (5 characters) gives (5 + 1) / 3
    // = 2.
    const size_t row_bytes = (cells.size() + 1) / 3;
    ASSERT_GT(row_bytes, 0u) << "row " << i + 1;
    std::string digits;
    for (size_t b = 0; b < row_bytes; ++b) digits += cells.substr(3 * b, 2);
    ASSERT_EQ(digits, std::string_view(hex).substr(2 * offset, 2 * row_bytes)) << "row " << i + 1;
    if (row_bytes > 8) ++long_rows;
    offset += row_bytes;
  }
  // Ending exactly at the input's size shows that no byte was dropped or repeated, and more than
  // 100 rows of over eight bytes show that continuation lines were joined into their instructions.
  EXPECT_EQ(offset, bytes.size());
  EXPECT_GT(long_rows, 100u);
}

TEST_F(ToolBridgeTest, RejectedSourceKeepsEverythingAndNamesTheEditorLine) {
  FillWithOldState();
  const std::string source = "nop\r\nnop\r\nmov eax,\r\nret\r\n";
  m_editor.SetText(source);
  Run(Assemble);
  EXPECT_EQ(m_editor.Text(), source);
  EXPECT_EQ(m_bytes.Text(), QStringLiteral("{1,2}"));
  EXPECT_EQ(Rows(), (std::vector<Row>{{"1", "00000000", "1", "01", "old"}}));
  EXPECT_EQ(m_status.Text(),
            QStringLiteral("汇编失败（第 3 行）：invalid combination of opcode and operands"));
  EXPECT_EQ(CaretLine(), 2);
}

TEST_F(ToolBridgeTest, MissingToolsKeepEverythingAndSaySo) {
  ScopedTempDir empty;
  struct Case {
    void (*command)(const ToolBridge&);
    std::string tool_folder;
    QString status;
  };
  const Case cases[] = {
      // The adapters are found in the tool folder; nasm and ndisasm are on no PATH.
      {&Assemble, ProgramFolder(), QStringLiteral("汇编失败：找不到 nasm")},
      {&Disassemble, ProgramFolder(), QStringLiteral("反汇编失败：找不到 ndisasm")},
      // The adapters themselves are found nowhere.
      {&Assemble, empty.path(), QStringLiteral("汇编失败：找不到 eax_asm")},
      {&Disassemble, empty.path(), QStringLiteral("反汇编失败：找不到 ecx_asm")},
  };
  // PATH points at an empty folder for every case, so only tool_folder can supply a tool.
  ScopedEnv path("PATH", empty.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status.toStdString());
    FillWithOldState();
    m_bridge.tool_folder = c.tool_folder;
    Run(c.command);
    ExpectOldStateKept();
    EXPECT_EQ(m_status.Text(), c.status);
  }
}

TEST_F(ToolBridgeTest, HangingDisassemblerIsStoppedAtTheTimeLimit) {
  ScopedTempDir tools;
  const std::string fake = tools.File("ecx_asm");
  // exec makes the sleeping process the tool itself, so only the time limit can end it.
  ASSERT_TRUE(WriteWholeFile(fake, "#!/bin/sh\necho '00000000  90  nop'\nexec sleep 60\n"));
  ASSERT_EQ(::chmod(fake.c_str(), 0755), 0);
  m_bridge.tool_folder = tools.path();
  // One second keeps the test short; the message gives the limit in seconds.
  m_bridge.time_limit = std::chrono::milliseconds(1000);
  FillWithOldState();
  m_bytes.SetText(QStringLiteral("90"));
  Run(Disassemble);
  EXPECT_EQ(m_editor.Text(), "old text\r\n");
  EXPECT_EQ(Rows(), (std::vector<Row>{{"1", "00000000", "1", "01", "old"}}));
  EXPECT_EQ(m_status.Text(), QStringLiteral("反汇编失败：ecx_asm 超过 1 秒未结束，已终止"));
}

TEST_F(ToolBridgeTest, OneUndoBringsBackTheTypedSource) {
  m_editor.SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
  QTest::keyClicks(&m_editor, "xor eax,eax");
  QTest::keyClick(&m_editor, Qt::Key_Return);
  QTest::keyClicks(&m_editor, "inc eax");
  const std::string typed = m_editor.Text();
  // Typed text has no trailing CRLF; the fill adds one, which is how the undo below can be seen.
  ASSERT_EQ(typed, "xor eax,eax\r\ninc eax");
  Run(Assemble);
  ASSERT_EQ(m_editor.Text(), "xor eax,eax\r\ninc eax\r\n");
  // One Ctrl+Z undoes the whole fill, and Ctrl+Y brings it back.
  QTest::keyClick(&m_editor, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(m_editor.Text(), typed);
  QTest::keyClick(&m_editor, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(m_editor.Text(), "xor eax,eax\r\ninc eax\r\n");
}

TEST_F(ToolBridgeTest, FillsBeyondTheUndoBudgetDropTheOlderHistoryOnly) {
  auto can_undo = [this] { return m_editor.CanUndo(); };
  m_editor.SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
  QTest::keyClicks(&m_editor, "typed");
  // A kept document weighs twice its length.
  FillEditor(&m_editor, "first\r\n", 30);   // "typed" kept: 10
  FillEditor(&m_editor, "second\r\n", 30);  // and "first": 10 + 14 = 24
  // Two undos step back from "second" to "first" and then to "typed".
  m_editor.Undo();
  m_editor.Undo();
  EXPECT_EQ(m_editor.Text(), "typed");

  m_editor.Redo();
  m_editor.Redo();
  ASSERT_EQ(m_editor.Text(), "second\r\n");
  FillEditor(&m_editor, "third\r\n", 30);  // and "second": 24 + 16 > 30, the older go
  m_editor.Undo();
  EXPECT_EQ(m_editor.Text(), "second\r\n");
  // Only the last fill's undo step is left, so the history before "second" is gone.
  EXPECT_FALSE(can_undo());
}

TEST_F(ToolBridgeTest, TooManyBytesAreRefused) {
  FillWithOldState();
  // This source assembles to 1048577 bytes, one more than the limit named in the message, so
  // nothing on screen changes.
  m_editor.SetText("times 1048577 nop");
  Run(Assemble);
  EXPECT_EQ(m_editor.Text(), "times 1048577 nop");
  EXPECT_EQ(m_bytes.Text(), QStringLiteral("{1,2}"));
  EXPECT_EQ(m_status.Text(),
            QStringLiteral("汇编结果过大（1048577 字节，最多 1048576 字节），未显示"));

  FillWithOldState();
  // The field holds hex text for 1048577 bytes of 0x99, one more than the limit.
  m_bytes.SetText(QString(2 * (kMaxToolBytes + 1), QLatin1Char('9')));
  Run(Disassemble);
  EXPECT_EQ(m_editor.Text(), "old text\r\n");
  EXPECT_EQ(Rows(), (std::vector<Row>{{"1", "00000000", "1", "01", "old"}}));
  EXPECT_EQ(m_status.Text(),
            QStringLiteral("字节过多（1048577 字节，最多 1048576 字节），未反汇编"));
}

TEST_F(ToolBridgeTest, NoTemporaryDirectoryIsReported) {
  // With no temporary paths, both commands stop before running any tool and say so in the status
  // bar.
  m_bridge.source_path.clear();
  m_bridge.binary_path.clear();
  FillWithOldState();
  Run(Assemble);
  ExpectOldStateKept();
  EXPECT_EQ(m_status.Text(), QStringLiteral("无法汇编：没有可用的临时目录"));
  Run(Disassemble);
  ExpectOldStateKept();
  EXPECT_EQ(m_status.Text(), QStringLiteral("无法反汇编：没有可用的临时目录"));
}

TEST_F(ToolBridgeTest, SplitListingBytesFillsTheByteCells) {
  m_listing.ReplaceRows({ListingRow{}, ListingRow{}});
  // An odd count of digits leaves a lone last digit: "C" becomes byte 12 and hex cell "C".
  SplitListingBytes(&m_listing, 1, "89E5ABC");
  EXPECT_EQ(Rows()[1], (Row{"", "", "137 229 171 12", "89 E5 AB C", ""}));
  // Empty digits give empty byte cells; the row's other cells are not touched.
  SplitListingBytes(&m_listing, 0, "");
  EXPECT_EQ(Rows()[0], (Row{"", "", "", "", ""}));
}

}  // namespace
}  // namespace quillon
