// Bad input of every kind, through the real program: its window and widgets, the real
// nasm and ndisasm behind eax_asm and ecx_asm, the real scheme file and temporary folder.

#include <sys/stat.h>
#include <unistd.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bytes/byte_notation.h"
#include "commands/byte_field_commands.h"
#include "commands/code_view.h"
#include "commands/tool_bridge.h"
#include "commands/tool_job.h"
#include "controls/code_style_edit.h"
#include "controls/color_picker.h"
#include "controls/common_dlg.h"
#include "controls/edit_box.h"
#include "controls/list_view.h"
#include "controls/qt_text.h"
#include "controls/status_bar.h"
#include "platform/file_ops.h"
#include "platform/program_folder.h"
#include "scheme/scheme.h"
#include "scheme/scheme_block.h"
#include "testsupport/file_permissions.h"
#include "testsupport/scoped_env.h"
#include "testsupport/scoped_mount.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/wait_for_job.h"
#include "window/main_window.h"
#include "window/program.h"
#include "window/tool_time_limit.h"

namespace quillon {
namespace {

// A literal's bytes, the NULs inside it included.
template <size_t N>
std::string Bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

using Row = std::vector<std::string>;

std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  return bytes;
}

// Sets an environment variable for a scope; unset gives it no value at all.
class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(const std::string& path) {
    char buffer[4096];
    if (::getcwd(buffer, sizeof buffer) != nullptr) m_old = buffer;
    m_ok = ::chdir(path.c_str()) == 0;
  }
  ~ScopedCurrentDirectory() {
    if (!m_old.empty() && ::chdir(m_old.c_str()) != 0) std::abort();
  }
  ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
  ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;
  bool ok() const { return m_ok; }

 private:
  std::string m_old;
  bool m_ok = false;
};

// The program in a folder of its own: data.dsn lies in home, and TMPDIR is home/tmp unless
// a test starts it elsewhere.
class BadInputTest : public testing::Test {
 protected:
  BadInputTest() : m_cwd(m_home.path()), m_tmp(m_home.File("tmp")) { ::mkdir(m_tmp.c_str(), 0700); }

  void SetUp() override { ASSERT_TRUE(m_cwd.ok()); }

  // Starts the program as main does: created event (temporary folder from TMPDIR, scheme
  // file), then the window is shown.
  void Start(const std::string& tmpdir) {
    ScopedEnv env("TMPDIR", tmpdir);
    m_program = std::make_unique<Program>(CodePage::kUtf8);
    W().RaiseCreated();
    W().ShowCentred();
  }
  void Start() { Start(m_tmp); }

  MainWindow& W() { return m_program->Window(); }
  QString Status() { return W().状态条1->Text(); }
  void Click(QPushButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
    WaitForJob(m_program->Job());
    // A listing is followed by its round-trip check, which has files of its own.
    WaitForJob(m_program->Check());
  }
  const std::string& TempFolder() { return m_program->State().temp.directory; }

  std::vector<Row> Rows() {
    std::vector<Row> rows;
    const ListView& listing = *W().超级列表框;
    for (int i = 0; i < listing.RowCount(); ++i) {
      Row& row = rows.emplace_back();
      for (int c = 0; c < ListingRow::kColumns; ++c) row.emplace_back(listing.Row(i).Cell(c));
    }
    return rows;
  }

  // A state that a failed command keeps whole.
  void FillWithOldState() {
    W().代码编辑框->SetText("old text\r\n");
    W().编辑框1->SetText(QStringLiteral("{1,2}"));
    W().超级列表框->ReplaceRows({ListingRow{{"1", "00000000", "1", "01", "old"}}});
  }
  void ExpectListingKept() {
    EXPECT_EQ(Rows(), (std::vector<Row>{{"1", "00000000", "1", "01", "old"}}));
  }

  // The commands' view of the running program's controls and temporary paths, with the
  // tools looked for in tool_folder first and stopped at time_limit.
  ToolBridge Bridge(const std::string& tool_folder, std::chrono::milliseconds time_limit) {
    ToolBridge bridge;
    bridge.editor = W().代码编辑框;
    bridge.bytes = W().编辑框1;
    bridge.listing = W().超级列表框;
    bridge.status = W().状态条1;
    bridge.source_path = m_program->State().temp.source_path;
    bridge.binary_path = m_program->State().temp.binary_path;
    bridge.tool_folder = tool_folder;
    bridge.time_limit = time_limit;
    return bridge;
  }

  ScopedTempDir m_home;
  ScopedCurrentDirectory m_cwd;
  std::string m_tmp;
  std::unique_ptr<Program> m_program;
};

// How Disassemble reads a byte field text.
ByteFieldReading FieldReading(const QString& field) {
  return ReadByteField(FromQString(field, CodePage::kUtf8), CodePage::kUtf8);
}

TEST_F(BadInputTest, MegabytesOfRandomBytesInTheByteFieldAreRefused) {
  Start();
  // Each megabyte of byte set text takes the field itself about 0.6 s to lay out here.
  const std::string code = RandomBytes(kMaxToolBytes + kMaxToolBytes / 4, 1);
  const std::string raw = RandomBytes(3 << 20, 2);
  std::string no_marks = raw;  // garbage without "," or "{": read as hex text
  for (char& c : no_marks) {
    if (c == ',' || c == '{' || c == '\0') c = 'x';
  }
  struct Case {
    const char* name;
    QString field;
    bool too_many;  // else the text is refused for what it holds
  };
  const Case cases[] = {
      {"byte set of 1.25 MiB", QString::fromLatin1(BytesToByteSetText(code)), true},
      {"hex text of 1.25 MiB", QString::fromLatin1(BytesToHexText(code)), true},
      {"raw garbage", QString::fromLatin1(raw), false},
      {"raw garbage without marks", QString::fromLatin1(no_marks), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillWithOldState();
    W().编辑框1->SetText(c.field);
    const QString field = W().编辑框1->Text();
    const ByteFieldReading reading = FieldReading(field);
    Click(W().按钮9);
    EXPECT_EQ(W().编辑框1->Text(), field);
    if (c.too_many) {
      ASSERT_TRUE(reading.Ok());
      EXPECT_GT(reading.bytes.size(), kMaxToolBytes);
      EXPECT_EQ(Status(), QStringLiteral("字节过多（%1 字节，最多 1048576 字节），未反汇编")
                              .arg(reading.bytes.size()));
    } else {
      ASSERT_FALSE(reading.Ok());
      EXPECT_EQ(Status(), ByteFieldRefusal(reading, CodePage::kUtf8));
    }
    EXPECT_EQ(W().代码编辑框->Text(), "old text\r\n");
    ExpectListingKept();
    EXPECT_EQ(DirectoryEntries(TempFolder()), std::vector<std::string>());
  }
}

// Pastes text through the clipboard with a real Ctrl+V into widget.
void Paste(QWidget* widget, const QString& text) {
  QGuiApplication::clipboard()->setText(text);
  widget->setFocus();
  QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
}

long CaretLine(CodeStyleEdit* editor) {
  const long position = editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
  return editor->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION,
                               static_cast<unsigned long>(position));
}

TEST_F(BadInputTest, PastedGarbageAndNulBytesInTheByteFieldAreRefused) {
  Start();
  const struct {
    QString garbage;
    QString message;
  } cases[] = {
      // Control characters, NULs and high Latin-1 with "," and "{": read as a byte set.
      {QString::fromLatin1(Bytes("\x01\x02\0\xff\xfe\x7f{ 12,\0\0\r\n\x1b[0m,\x80\x81 9")),
       QStringLiteral("第 1 个元素 \"␁␂␀ÿþ␡ 12\" 不是 -128～255 的十进制数")},
      // The same without "," or "{": read as hex text.
      {QString::fromLatin1(Bytes("\x01\x02\0\xff\xfe\x7f be ef\0\0\r\n\x1b[0m\x80\x81 C3")),
       QStringLiteral("第 1 个字符 \"␁\" 不是十六进制数字")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.garbage.toStdString());
    FillWithOldState();
    W().编辑框1->SetText(QString());
    Paste(W().编辑框1, c.garbage);
    const QString field = W().编辑框1->Text();
    ASSERT_TRUE(field.contains(QChar(0)));  // the NULs reached the field
    Click(W().按钮9);
    EXPECT_EQ(W().编辑框1->Text(), field);
    EXPECT_EQ(Status(), c.message);
    EXPECT_EQ(W().代码编辑框->Text(), "old text\r\n");
    ExpectListingKept();
    Click(W().按钮10);
    EXPECT_EQ(W().编辑框1->Text(), field);
    EXPECT_EQ(Status(), c.message);
    EXPECT_EQ(DirectoryEntries(TempFolder()), std::vector<std::string>());
  }
}

TEST_F(BadInputTest, PastedGarbageAndNulBytesInTheEditor) {
  Start();
  struct Case {
    const char* name;
    std::string text;
    bool paste;      // through the clipboard and Ctrl+V, which ends the text at its first NUL;
                     // else added whole, NULs and all
    QString status;  // empty: assembled
    long caret_line;
  };
  const Case cases[] = {
      {"pasted control characters", Bytes("nop\r\n\x01\x02\xff junk\0tail\r\n"), true,
       QStringLiteral("汇编失败（第 2 行）：label or instruction expected at start of line"), 1},
      {"NUL inside an instruction", Bytes("nop\r\nmov eax,\0 1\r\n\0\0\r\n"), false,
       QStringLiteral("汇编失败（第 3 行）：label or instruction expected at start of line"), 2},
      {"a line of NULs", Bytes("nop\r\n\0\0\r\nret"), false, QString(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillWithOldState();
    CodeStyleEdit* editor = W().代码编辑框;
    editor->SetText("");
    if (c.paste) {
      Paste(editor, QString::fromLatin1(c.text));
    } else {
      editor->SendScintilla(QsciScintillaBase::SCI_ADDTEXT, c.text.size(), c.text.data());
      ASSERT_EQ(editor->Text(), c.text);
    }
    const std::string source = editor->Text();
    ASSERT_FALSE(source.empty());
    Click(W().按钮8);
    EXPECT_EQ(Status(), c.status);
    if (c.status.isEmpty()) {
      EXPECT_EQ(W().编辑框1->Text(), QStringLiteral("{144,195}"));
      EXPECT_EQ(editor->Text(), "nop\r\nret\r\n");
    } else {
      EXPECT_EQ(editor->Text(), source);
      EXPECT_EQ(CaretLine(editor), c.caret_line);
      EXPECT_EQ(W().编辑框1->Text(), QStringLiteral("{1,2}"));
      ExpectListingKept();
    }
    EXPECT_EQ(DirectoryEntries(TempFolder()), std::vector<std::string>());
  }
}

// Sources that would make nasm write gigabytes or take gigabytes of memory end at the
// bounds eax_asm sets, with nothing left in the temporary folder. Reaching the memory bound
// takes nasm about 2.4 s here, more on a busy machine, so the time limit is raised for this
// test: each run must end by a bound of its own, not by the clock.
TEST_F(BadInputTest, SourcesThatWouldFillTheDiskOrTheMemoryAreStopped) {
  Start();
  // A sparse file: a gigabyte to include that takes no room on the disk.
  const std::string huge = m_home.File("huge.bin");
  ASSERT_TRUE(WriteWholeFile(huge, ""));
  ASSERT_EQ(::truncate(huge.c_str(), off_t{1} << 30), 0);
  const QString too_large = QStringLiteral("汇编结果过大（超过 1048576 字节），未显示");
  const QString no_memory = QStringLiteral("汇编失败：nasm 所需内存超过 512 MiB，已停止");
  struct Case {
    std::string source;
    QString status;
  };
  const Case cases[] = {
      // One byte past the largest file nasm may write.
      {"times 1048578 db 0", too_large},
      {"nop\r\ntimes 2000000 dd 0", too_large},
      // 2 GiB of zeros: nasm gathers them in memory first.
      {"resb 0x7fffffff", no_memory},
      {"incbin \"" + huge + "\"", no_memory},
      {"nop\r\n%rep 2000000000\r\nnop\r\n%endrep",
       QStringLiteral("汇编失败（第 2 行）：`%rep' count 2000000000 exceeds limit (currently "
                      "1000000)")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    FillWithOldState();
    W().代码编辑框->SetText(c.source);
    Assemble(Bridge(ProgramFolder(), std::chrono::minutes(1)));
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(W().代码编辑框->Text(), c.source);
    EXPECT_EQ(W().编辑框1->Text(), QStringLiteral("{1,2}"));
    ExpectListingKept();
    EXPECT_EQ(DirectoryEntries(TempFolder()), std::vector<std::string>());
  }
}

TEST_F(BadInputTest, RecursiveMacroEndsAtNasmsOwnDepthLimit) {
  Start();
  FillWithOldState();
  W().代码编辑框->SetText("%macro m 0\r\nm\r\n%endmacro\r\nm");
  Click(W().按钮8);
  // nasm stops the recursion itself and writes an empty file: no bytes, no rows. It warns
  // about the label-like line, which is shown.
  EXPECT_EQ(Status(), QStringLiteral("汇编警告 1 条，第一条（第 4 行）：label alone on a line "
                                     "without a colon might be in error"));
  EXPECT_EQ(W().编辑框1->Text(), QStringLiteral("{}"));
  EXPECT_EQ(W().超级列表框->RowCount(), 0);
  EXPECT_EQ(W().代码编辑框->Text(), "");
  EXPECT_EQ(DirectoryEntries(TempFolder()), std::vector<std::string>());
}

// A source nasm works on without end: it neither writes nor grows, so only the time limit
// stops it, here the program's setting of one second.
TEST_F(BadInputTest, SourceThatNeverEndsIsStoppedAtTheTimeLimit) {
  ScopedEnv limit(kToolTimeLimitVariable, "1000");
  Start();
  FillWithOldState();
  const std::string source = "times 2000000000 db 0";
  W().代码编辑框->SetText(source);
  Click(W().按钮8);
  EXPECT_EQ(Status(), QStringLiteral("汇编失败：eax_asm 超过 1 秒未结束，已终止"));
  EXPECT_EQ(W().代码编辑框->Text(), source);
  EXPECT_EQ(W().编辑框1->Text(), QStringLiteral("{1,2}"));
  ExpectListingKept();
  EXPECT_EQ(DirectoryEntries(TempFolder()), std::vector<std::string>());
}

// The bounds leave the largest output the commands accept, a whole mebibyte, untouched.
TEST_F(BadInputTest, TheLargestAcceptedAssemblyStillWorks) {
  Start();
  // Eight bytes an instruction: the most that ndisasm writes on one line.
  W().代码编辑框->SetText("times 131072 add dword [eax+ebx*4+0x12], 0x12345678");
  Click(W().按钮8);
  EXPECT_EQ(Status(), QString());
  const ByteFieldReading field = FieldReading(W().编辑框1->Text());
  ASSERT_EQ(field.bytes.size(), kMaxToolBytes);
  ASSERT_EQ(W().超级列表框->RowCount(), 131072);
  EXPECT_EQ(Rows().back(),
            (Row{"131072", "000FFFF8", "129 68 152 18 120 86 52 18", "81 44 98 12 78 56 34 12",
                 "add dword [eax+ebx*4+0x12],0x12345678"}));
  EXPECT_EQ(DirectoryEntries(TempFolder()), std::vector<std::string>());
}

// Twelve colours that differ from the defaults.
const SchemeColours kCustom = {0x000011, 0x002200, 0x330000, 0x004444, 0x550055, 0x101010,
                               0x000077, 0x080808, 0x999900, 0xAAAAAA, 0x00BB00, 0xCC00CC};

// A data.dsn that exists but holds no scheme: start-up and 撤销改动 use the built-in scheme
// and say why; a later load that works takes the report away.
TEST_F(BadInputTest, UnusableSchemeFileFallsBackToTheDefaultAndSaysWhy) {
  ScopedFileModesApply modes;  // so that mode 000 stops root too
  ASSERT_TRUE(modes.ok());
  const std::string path = m_home.File("data.dsn");
  const std::string valid = PackSchemeBlock(SchemeText(kCustom, "DejaVu Sans Mono", 20));
  std::string flipped = valid;
  flipped[valid.size() / 2] ^= 0x10;
  std::string padded = valid;  // a valid block; the bytes after its stream would be ignored
  padded.resize(kMaxSchemeFileBytes + 1);
  auto write = [&](const std::string& bytes) { ASSERT_TRUE(WriteWholeFile(path, bytes)); };
  struct Case {
    const char* name;
    std::function<void()> make;
    QString cause;
  };
  const Case cases[] = {
      {"truncated", [&] { write(valid.substr(0, valid.size() / 2)); }, QStringLiteral("内容损坏")},
      {"bit flipped", [&] { write(flipped); }, QStringLiteral("内容损坏")},
      {"foreign bytes", [&] { write(RandomBytes(4000, 3)); }, QStringLiteral("内容损坏")},
      {"zero length", [&] { write(""); }, QStringLiteral("文件为空")},
      {"too large", [&] { write(padded); }, QStringLiteral("文件过大")},
      {"directory", [&] { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); },
       QStringLiteral("不是普通文件")},
      // Reading either would block or never end.
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, QStringLiteral("不是普通文件")},
      {"link to /dev/zero", [&] { ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); },
       QStringLiteral("不是普通文件")},
      {"mode 000",
       [&] {
         write(valid);
         ASSERT_EQ(::chmod(path.c_str(), 0), 0);
       },
       QStringLiteral("没有读取权限")},
      {"link to itself", [&] { ASSERT_EQ(::symlink("data.dsn", path.c_str()), 0); },
       QStringLiteral("读取出错（错误 %1）").arg(ELOOP)},
  };
  auto expect_default_scheme = [&] {
    std::array<int, 12> colours{};
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = W().PickersBySlot()[i]->Colour();
    EXPECT_EQ(colours, DefaultSchemeColours());
    EXPECT_EQ(W().通用对话框1->FaceName(), QStringLiteral("Fixedsys"));
    EXPECT_EQ(W().通用对话框1->PointSize(), 12);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveDirectoryTree(path);
    ASSERT_FALSE(PathExists(path));
    c.make();
    const QString report = QStringLiteral("配色文件无法使用（%1），已使用默认配色").arg(c.cause);
    Start();
    EXPECT_EQ(Status(), report);
    expect_default_scheme();

    W().寄存器->SetColour(0x123456);
    W().状态条1->Clear();
    Click(W().按钮5);
    EXPECT_EQ(Status(), report);
    expect_default_scheme();

    // A usable file again: the next revert loads it and takes the report away.
    RemoveDirectoryTree(path);
    write(valid);
    Click(W().按钮5);
    EXPECT_EQ(Status(), QString());
    EXPECT_EQ(W().PickersBySlot()[11]->Colour(), kCustom[11]);
    EXPECT_EQ(W().通用对话框1->FaceName(), QStringLiteral("DejaVu Sans Mono"));
  }
}

TEST_F(BadInputTest, SchemeReportsComeAndGoWithTheFile) {
  const std::string path = m_home.File("data.dsn");
  ASSERT_TRUE(WriteWholeFile(path, ""));
  Start();
  const QString report = QStringLiteral("配色文件无法使用（文件为空），已使用默认配色");
  ASSERT_EQ(Status(), report);
  // A save that works makes the file usable and takes the report away.
  Click(W().按钮3);
  EXPECT_EQ(Status(), QString());
  EXPECT_EQ(ReadWholeFile(path), DefaultSchemeBlock());

  // A missing file, as on the first start, is no failure: a revert takes the report away.
  ASSERT_TRUE(WriteWholeFile(path, "x"));
  Click(W().按钮5);
  ASSERT_EQ(Status(), QStringLiteral("配色文件无法使用（内容损坏），已使用默认配色"));
  ASSERT_TRUE(DeleteWholeFile(path));
  Click(W().按钮5);
  EXPECT_EQ(Status(), QString());

  // A revert that works is a command that completes: another command's report goes too.
  W().代码编辑框->SetText("mov eax,");
  Click(W().按钮8);
  ASSERT_TRUE(Status().startsWith(QStringLiteral("汇编失败")));
  Click(W().按钮5);
  EXPECT_EQ(Status(), QString());
}

TEST_F(BadInputTest, UnusableTemporaryFolderIsReportedByEveryCommand) {
  ScopedFileModesApply modes;  // so that a read-only folder stops root too
  ASSERT_TRUE(modes.ok());
  const std::string read_only = m_home.File("read-only");
  ASSERT_EQ(::mkdir(read_only.c_str(), 0500), 0);
  const std::string plain_file = m_home.File("plain");
  ASSERT_TRUE(WriteWholeFile(plain_file, "x"));
  for (const std::string& tmpdir : {m_home.File("missing"), read_only, plain_file}) {
    SCOPED_TRACE(tmpdir);
    Start(tmpdir);
    EXPECT_EQ(Status(), QStringLiteral("无法创建临时目录：%1").arg(QString::fromStdString(tmpdir)));
    EXPECT_TRUE(TempFolder().empty());
    FillWithOldState();
    Click(W().按钮8);
    EXPECT_EQ(Status(), QStringLiteral("无法汇编：没有可用的临时目录"));
    Click(W().按钮9);
    EXPECT_EQ(Status(), QStringLiteral("无法反汇编：没有可用的临时目录"));
    EXPECT_EQ(W().代码编辑框->Text(), "old text\r\n");
    EXPECT_EQ(W().编辑框1->Text(), QStringLiteral("{1,2}"));
    ExpectListingKept();
    EXPECT_EQ(DirectoryEntries(read_only), std::vector<std::string>());
  }
}

// Each path reaches the tools as one argument and never passes through a shell.
TEST_F(BadInputTest, TemporaryFolderWithSpacesAndShellCharactersWorks) {
  const std::string name = "a b;$(touch pwned)'\"`touch pwned2`&|<>";
  const std::string odd = m_home.File(name);
  ASSERT_EQ(::mkdir(odd.c_str(), 0700), 0);
  Start(odd);
  EXPECT_EQ(Status(), QString());
  ASSERT_EQ(TempFolder().rfind(odd + "/quillon-", 0), 0u);

  W().代码编辑框->SetText("push ebp\r\nret");
  Click(W().按钮8);
  EXPECT_EQ(Status(), QString());
  EXPECT_EQ(W().编辑框1->Text(), QStringLiteral("{85,195}"));
  EXPECT_EQ(Rows(), (std::vector<Row>{{"1", "00000000", "85", "55", "push ebp"},
                                      {"2", "00000001", "195", "C3", "ret"}}));
  W().编辑框1->SetText(QStringLiteral("E1 D8"));
  Click(W().按钮9);
  EXPECT_EQ(Status(), QString());
  EXPECT_EQ(W().代码编辑框->Text(), "loope 0xffffffda\r\n");

  EXPECT_EQ(DirectoryEntries(TempFolder()), std::vector<std::string>());
  EXPECT_EQ(DirectoryEntries(m_home.path()), (std::vector<std::string>{name, "tmp"}));
  EXPECT_EQ(DirectoryEntries(odd).size(), 1u);
  for (const char* stray : {"pwned", "pwned2"}) {
    EXPECT_FALSE(PathExists(ProgramFolder() + "/" + stray)) << stray;
    EXPECT_FALSE(PathExists(odd + "/" + stray)) << stray;
  }
}

// Copies a program found on PATH or in folder into to, with the given mode.
void CopyProgram(const std::string& from, const std::string& to, mode_t mode) {
  ASSERT_TRUE(WriteWholeFile(to, ReadWholeFile(from)));
  ASSERT_EQ(::chmod(to.c_str(), mode), 0);
}

std::string OnPath(const char* name) {
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = std::min(path.find(':', start), path.size());
    const std::string candidate = path.substr(start, end - start) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// Tools that cannot be run or never end: the window's controls keep their state, and the
// status bar says which tool and why. The time limit is shortened to one second here.
TEST_F(BadInputTest, ToolsThatCannotRunOrHangAreNamed) {
  Start();
  const std::string nasm = OnPath("nasm");
  const std::string ndisasm = OnPath("ndisasm");
  ASSERT_FALSE(nasm.empty());
  ASSERT_FALSE(ndisasm.empty());
  ScopedTempDir adapters;  // eax_asm and ecx_asm without execute bits
  CopyProgram(ProgramFolder() + "/eax_asm", adapters.File("eax_asm"), 0644);
  CopyProgram(ProgramFolder() + "/ecx_asm", adapters.File("ecx_asm"), 0644);
  ScopedTempDir backends;  // nasm and ndisasm without execute bits
  CopyProgram(nasm, backends.File("nasm"), 0644);
  CopyProgram(ndisasm, backends.File("ndisasm"), 0644);
  ScopedTempDir hanging;  // nasm and ndisasm that never end
  for (const char* name : {"nasm", "ndisasm"}) {
    ASSERT_TRUE(WriteWholeFile(hanging.File(name), "#!/bin/sh\nexec sleep 60\n"));
    ASSERT_EQ(::chmod(hanging.File(name).c_str(), 0755), 0);
  }
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  const QString denied = QString::fromLocal8Bit(std::strerror(EACCES));
  struct Case {
    void (*command)(const ToolBridge&);
    std::string tool_folder;
    std::string path;
    QString status;
  };
  const Case cases[] = {
      {&Assemble, adapters.path(), path,
       QStringLiteral("汇编失败：无法启动 eax_asm（%1）").arg(denied)},
      {&Disassemble, adapters.path(), path,
       QStringLiteral("反汇编失败：无法启动 ecx_asm（%1）").arg(denied)},
      // The adapters report the cause in their own words: "Permission denied".
      {&Assemble, ProgramFolder(), backends.path(),
       QStringLiteral("汇编失败：无法启动 nasm（Permission denied）")},
      {&Disassemble, ProgramFolder(), backends.path(),
       QStringLiteral("反汇编失败：无法启动 ndisasm（Permission denied）")},
      {&Assemble, ProgramFolder(), hanging.path() + ":" + path,
       QStringLiteral("汇编失败：eax_asm 超过 1 秒未结束，已终止")},
      {&Disassemble, ProgramFolder(), hanging.path() + ":" + path,
       QStringLiteral("反汇编失败：ecx_asm 超过 1 秒未结束，已终止")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status.toStdString());
    ScopedEnv scoped_path("PATH", c.path);
    FillWithOldState();
    W().代码编辑框->SetText("nop");
    W().编辑框1->SetText(QStringLiteral("90"));
    c.command(Bridge(c.tool_folder, std::chrono::seconds(1)));
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(W().代码编辑框->Text(), "nop");
    EXPECT_EQ(W().编辑框1->Text(), QStringLiteral("90"));
    ExpectListingKept();
    EXPECT_EQ(DirectoryEntries(TempFolder()), std::vector<std::string>());
  }
}

// A full disk while saving the scheme and while writing the tools' temporary files.
TEST_F(BadInputTest, FullDiskIsReportedAndKeepsTheOldFiles) {
  ScopedTmpfs disk("size=16k");
  if (!disk.mounted() && ::geteuid() != 0) {
    GTEST_SKIP() << "mounting a small tmpfs needs root: " << disk.error();
  }
  ASSERT_TRUE(disk.mounted()) << disk.error();
  ScopedTmpfs temp_disk("size=16k");
  ASSERT_TRUE(temp_disk.mounted()) << temp_disk.error();
  ScopedCurrentDirectory cwd(disk.path());  // data.dsn lies on the small disk
  ASSERT_TRUE(cwd.ok());
  Start(temp_disk.path());
  ASSERT_EQ(Status(), QString());
  Click(W().按钮3);
  ASSERT_EQ(Status(), QString());
  const std::string old_file = ReadWholeFile(disk.File("data.dsn"));
  ASSERT_EQ(old_file, DefaultSchemeBlock());
  ASSERT_TRUE(FillFileSystem(disk.path()));
  ASSERT_TRUE(FillFileSystem(temp_disk.path()));

  W().寄存器->SetColour(0x123456);
  Click(W().按钮3);
  EXPECT_EQ(Status(), QStringLiteral("配色未保存：磁盘已满"));
  EXPECT_EQ(ReadWholeFile(disk.File("data.dsn")), old_file);
  EXPECT_EQ(DirectoryEntries(disk.path()), (std::vector<std::string>{"data.dsn", "filler"}));

  FillWithOldState();
  W().代码编辑框->SetText("nop");
  Click(W().按钮8);
  EXPECT_EQ(Status(), QStringLiteral("汇编失败：无法写入临时文件（磁盘已满）"));
  W().编辑框1->SetText(QStringLiteral("90"));
  Click(W().按钮9);
  EXPECT_EQ(Status(), QStringLiteral("反汇编失败：无法写入临时文件（磁盘已满）"));
  EXPECT_EQ(W().代码编辑框->Text(), "nop");
  ExpectListingKept();
  EXPECT_EQ(DirectoryEntries(TempFolder()), std::vector<std::string>());
}

}  // namespace
}  // namespace quillon
