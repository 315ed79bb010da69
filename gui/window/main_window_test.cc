/*
 * Checks the main window against the kControls layout table and its fixed frame, the pickers' slot
 * order and default colours, the editor's scroll bars, font substitution and the editor's code
 * page, then drives Program through its byte-field buttons and through StartUp's private temporary
 * directory and its removal at shut-down. Each MainWindow test builds a hidden window on its own.
 * The ProgramTest cases build a Program, whose constructor already binds the buttons, and call
 * StartUp directly with a scratch parent in place of the system temporary directory.
 */
#include "window/main_window.h"

#include <QClipboard>
#include <QFontInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "controls/code_style_edit.h"
#include "controls/color_picker.h"
#include "controls/common_dlg.h"
#include "controls/edit_box.h"
#include "controls/font_substitutes.h"
#include "controls/list_view.h"
#include "controls/status_bar.h"
#include "platform/file_ops.h"
#include "platform/shut_down.h"
#include "scheme/scheme.h"
#include "testsupport/scoped_temp_dir.h"
#include "window/program.h"

namespace quillon {
namespace {

// One expected control: its objectName, the class name its meta-object reports, its caption if it
// has one, its geometry in parent coordinates, and the objectName of its direct parent.
struct ControlRow {
  const char* name;
  const char* kind;  // class name
  const char* text;  // caption, or nullptr for controls without one
  // Passed as QRect(left, top, width, height). For example, 按钮1 ends at 11 + 96 = 107, so 按钮2 at
  // 114 leaves a 7-pixel gap.
  int left, top, width, height;
  // Matched against the parent's objectName, so the window itself must be named MainWindow and the
  // group box 分组框1.
  const char* parent;
};

// The whole layout: places are relative to the parent.
const ControlRow kControls[] = {
    {"代码编辑框", "quillon::CodeStyleEdit", nullptr, 11, 11, 775, 461, "MainWindow"},
    {"分组框1", "QGroupBox", nullptr, 11, 477, 776, 136, "MainWindow"},
    {"按钮1", "QPushButton", "选择字体", 11, 621, 96, 32, "MainWindow"},
    {"按钮2", "QPushButton", "预留按钮", 114, 621, 96, 32, "MainWindow"},
    {"按钮3", "QPushButton", "保存配色", 250, 621, 96, 32, "MainWindow"},
    {"按钮4", "QPushButton", "恢复默认", 353, 621, 96, 32, "MainWindow"},
    {"按钮5", "QPushButton", "撤销改动", 456, 621, 96, 32, "MainWindow"},
    {"按钮6", "QPushButton", "预留按钮", 590, 621, 96, 32, "MainWindow"},
    {"按钮7", "QPushButton", "预留按钮", 692, 621, 96, 32, "MainWindow"},
    {"标签13", "QLabel", "输入字节集｛53,192,68,54,195｝或者 字节数组：E1 D8 53 A8 C3", 807, 13,
     369, 16, "MainWindow"},
    {"编辑框1", "quillon::EditBox", nullptr, 803, 37, 693, 136, "MainWindow"},
    {"按钮8", "QPushButton", "汇编代码 >> 字节集", 843, 181, 128, 32, "MainWindow"},
    {"按钮9", "QPushButton", "汇编代码 << 字节集", 979, 181, 128, 32, "MainWindow"},
    {"按钮10", "QPushButton", "进制互转", 1144, 181, 96, 32, "MainWindow"},
    {"按钮11", "QPushButton", "复制内容", 1248, 181, 96, 32, "MainWindow"},
    {"按钮12", "QPushButton", "清空内容", 1352, 181, 96, 32, "MainWindow"},
    {"超级列表框", "quillon::ListView", nullptr, 803, 224, 693, 428, "MainWindow"},
    {"状态条1", "quillon::StatusBar", nullptr, 0, 664, 1511, 20, "MainWindow"},
    {"标签1", "QLabel", "寄存器高亮：", 15, 16, 80, 16, "分组框1"},
    {"寄存器", "quillon::ColorPicker", nullptr, 15, 37, 104, 24, "分组框1"},
    {"标签2", "QLabel", "基础指令高亮：", 15, 72, 80, 16, "分组框1"},
    {"基础指令", "quillon::ColorPicker", nullptr, 15, 94, 104, 24, "分组框1"},
    {"标签6", "QLabel", "背景颜色高亮：", 143, 16, 80, 16, "分组框1"},
    {"背景颜色", "quillon::ColorPicker", nullptr, 143, 38, 104, 24, "分组框1"},
    {"标签12", "QLabel", "光标颜色高亮：", 143, 72, 80, 16, "分组框1"},
    {"光标颜色", "quillon::ColorPicker", nullptr, 143, 94, 104, 24, "分组框1"},
    {"标签3", "QLabel", "标点符号高亮：", 271, 16, 80, 16, "分组框1"},
    {"标点符号", "quillon::ColorPicker", nullptr, 271, 38, 104, 24, "分组框1"},
    {"标签4", "QLabel", "数字常量高亮：", 271, 72, 80, 16, "分组框1"},
    {"数字常量", "quillon::ColorPicker", nullptr, 271, 94, 104, 24, "分组框1"},
    {"标签7", "QLabel", "选择文本前景：", 399, 16, 80, 16, "分组框1"},
    {"文本前景", "quillon::ColorPicker", nullptr, 399, 38, 104, 24, "分组框1"},
    {"标签8", "QLabel", "选择文本背景：", 399, 72, 80, 16, "分组框1"},
    {"文本背景", "quillon::ColorPicker", nullptr, 399, 94, 104, 24, "分组框1"},
    {"标签9", "QLabel", "代码错误高亮：", 527, 16, 80, 16, "分组框1"},
    {"代码错误", "quillon::ColorPicker", nullptr, 527, 38, 104, 24, "分组框1"},
    {"标签5", "QLabel", "跳转指令高亮：", 527, 72, 80, 16, "分组框1"},
    {"跳转指令", "quillon::ColorPicker", nullptr, 527, 94, 104, 24, "分组框1"},
    {"标签11", "QLabel", "行号编号高亮：", 655, 16, 80, 16, "分组框1"},
    {"行号编号", "quillon::ColorPicker", nullptr, 655, 38, 104, 24, "分组框1"},
    {"标签10", "QLabel", "行号背景高亮：", 655, 72, 80, 16, "分组框1"},
    {"行号背景", "quillon::ColorPicker", nullptr, 655, 94, 104, 24, "分组框1"},
};

// Each row is found by objectName anywhere under the window. The ASSERT ends the whole test at the
// first missing control, so found only counts rows that were reached.
TEST(MainWindowTest, EveryControlHasItsKindPlaceSizeParentAndText) {
  MainWindow window(CodePage::kUtf8);
  int found = 0;
  for (const ControlRow& row : kControls) {
    const QString name = QString::fromUtf8(row.name);
    SCOPED_TRACE(row.name);
    auto* control = window.findChild<QWidget*>(name);
    ASSERT_NE(control, nullptr);
    ++found;
    // The program's own controls report their namespaced class only if each declares Q_OBJECT;
    // otherwise the nearest Qt base class name would come back.
    EXPECT_STREQ(control->metaObject()->className(), row.kind);
    EXPECT_EQ(control->geometry(), QRect(row.left, row.top, row.width, row.height));
    // parentWidget is the direct parent, so a picker or panel label has to sit inside 分组框1 and not
    // merely somewhere in the window.
    EXPECT_EQ(control->parentWidget()->objectName(), QString::fromUtf8(row.parent));
    if (row.text != nullptr) {
      const QString text = QString::fromUtf8(row.text);
      // Captioned buttons must be neither auto-default nor default. Captioned labels must keep to
      // one line, aligned left and centred vertically.
      if (auto* button = qobject_cast<QPushButton*>(control)) {
        EXPECT_EQ(button->text(), text);
        EXPECT_FALSE(button->autoDefault());
        EXPECT_FALSE(button->isDefault());
      } else if (auto* label = qobject_cast<QLabel*>(control)) {
        EXPECT_EQ(label->text(), text);
        EXPECT_FALSE(label->wordWrap());
        EXPECT_EQ(label->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
      }
      // A captioned control exposes its caption as its accessible name; a control without a
      // caption exposes its objectName instead.
      EXPECT_EQ(control->accessibleName(), text);
    } else {
      EXPECT_EQ(control->accessibleName(), name);
    }
  }
  // The font chooser is the 43rd control; it is never a widget on screen.
  auto* chooser = window.findChild<CommonDlg*>("通用对话框1");
  // The font chooser is looked up apart from the table. The 42 table rows plus this one make the
  // 43 controls.
  ASSERT_NE(chooser, nullptr);
  // Since found equals the row count whenever the loop completes, this pins the table itself at 42
  // rows.
  EXPECT_EQ(found + 1, 43);
  // The group box has no title, so only the panel labels name the pickers.
  EXPECT_TRUE(window.分组框1->title().isEmpty());
}

// The fixed size is checked as size, minimum and maximum, all equal to kClientWidth by
// kClientHeight. The flags keep minimise and the system menu but leave out maximise and
// stay-on-top.
TEST(MainWindowTest, FixedClientAreaWithoutMaximiseAndReservedButtonsDisabled) {
  MainWindow window(CodePage::kUtf8);
  EXPECT_EQ(window.windowTitle(), "Quillon  Doru分享");
  EXPECT_EQ(window.size(), QSize(1511, 684));
  EXPECT_EQ(window.minimumSize(), QSize(1511, 684));
  EXPECT_EQ(window.maximumSize(), QSize(1511, 684));
  EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(window.windowFlags() & Qt::WindowSystemMenuHint);
  EXPECT_FALSE(window.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(window.isVisible());  // created hidden

  // The three reserved buttons share one caption and start disabled. Every other button starts
  // enabled, including those Program disables while a tool runs.
  for (QPushButton* reserved : {window.按钮2, window.按钮6, window.按钮7}) {
    EXPECT_FALSE(reserved->isEnabled());
    EXPECT_EQ(reserved->text(), "预留按钮");
  }
  for (QPushButton* button : {window.按钮1, window.按钮3, window.按钮4, window.按钮5, window.按钮8,
                              window.按钮9, window.按钮10, window.按钮11, window.按钮12}) {
    EXPECT_TRUE(button->isEnabled());
  }
}

// Slot order is not the panel's on-screen order. For example, 跳转指令 is slot 2 but sits in the fifth
// column at left 527, so PickersBySlot alone decides which picker takes which scheme colour.
TEST(MainWindowTest, PickersStartWithTheDefaultColoursInSlotOrder) {
  MainWindow window(CodePage::kUtf8);
  const char* names[12] = {"寄存器",   "基础指令", "跳转指令", "标点符号", "数字常量", "背景颜色",
                           "代码错误", "行号背景", "行号编号", "文本前景", "文本背景", "光标颜色"};
  const auto pickers = window.PickersBySlot();
  for (int slot = 0; slot < 12; ++slot) {
    EXPECT_EQ(pickers[slot]->objectName(), QString::fromUtf8(names[slot]));
    // DefaultSchemeColours is indexed by the same slot, so each picker starts with its slot's
    // default colour.
    EXPECT_EQ(pickers[slot]->Colour(), DefaultSchemeColours()[slot]) << names[slot];
  }
}

// 300 lines of 300 characters, each ended by CR LF, far overflow the editor's 775 by 461 area.
// Even so, the editor must show neither scroll bar. 编辑框1, which holds no text here, still shows
// its vertical bar but not its horizontal one.
TEST(MainWindowTest, ShownWindowKeepsTheEditorFreeOfScrollBars) {
  MainWindow window(CodePage::kUtf8);
  std::string text;
  for (int i = 0; i < 300; ++i) text += std::string(300, 'a') + "\r\n";
  window.代码编辑框->SetText(text);
  window.ShowCentred();
  // Lets the pending show, resize and layout events run before scroll-bar visibility is read.
  QApplication::processEvents();
  EXPECT_FALSE(window.代码编辑框->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(window.代码编辑框->verticalScrollBar()->isVisible());
  EXPECT_TRUE(window.编辑框1->verticalScrollBar()->isVisible());
  EXPECT_FALSE(window.编辑框1->horizontalScrollBar()->isVisible());
  EXPECT_TRUE(window.状态条1->isVisible());
  // No StartUp has run on a bare window, so nothing has written to the status bar.
  EXPECT_EQ(window.状态条1->Text(), "");
}

// InstallFontSubstitutions runs before any lookup. The test then asks only that Fixedsys resolve
// to a fixed-pitch face and that each Chinese face resolve to a family covering the tested
// character, whatever family the system supplies.
TEST(MainWindowTest, MissingFacesAreSubstituted) {
  InstallFontSubstitutions();
  QFont fixedsys("Fixedsys");
  // On failure, the resolved family is printed to show what the system chose.
  EXPECT_TRUE(QFontInfo(fixedsys).fixedPitch()) << QFontInfo(fixedsys).family().toStdString();
  for (const char* face : {"新宋体", "微软雅黑"}) {
    const QFontInfo info{QFont(QString::fromUtf8(face))};
    // A face that covers Chinese text stands in for each.
    EXPECT_TRUE(QFontMetrics(QFont(info.family())).inFont(QChar(0x5B57))) << face;
  }
}

// The constructor's bindings let clicks work without StartUp. 按钮10 rewrites the braced decimal
// list in place as space-separated two-digit upper-case hex, 按钮11 copies that text to the
// clipboard, and 按钮12 empties only 编辑框1.
TEST(ProgramTest, ByteFieldButtonsRunTheirCommands) {
  Program program(CodePage::kUtf8);
  MainWindow& w = program.Window();
  w.编辑框1->SetText("{53,192,68,54,195}");
  QTest::mouseClick(w.按钮10, Qt::LeftButton);
  EXPECT_EQ(w.编辑框1->Text(), "35 C0 44 36 C3");
  QTest::mouseClick(w.按钮11, Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "35 C0 44 36 C3");
  w.超级列表框->AppendRow("1");
  w.代码编辑框->SetText("nop");
  QTest::mouseClick(w.按钮12, Qt::LeftButton);
  EXPECT_EQ(w.编辑框1->Text(), "");
  EXPECT_EQ(w.超级列表框->RowCount(), 1);  // the listing and the editor stay as they were
  EXPECT_EQ(w.代码编辑框->Text(), "nop");
  // The reserved buttons do nothing: disabled buttons take no click.
  w.编辑框1->SetText("{1}");
  QTest::mouseClick(w.按钮2, Qt::LeftButton);
  EXPECT_EQ(w.编辑框1->Text(), "{1}");
}

// StartUp with a scratch parent must leave a directory of mode 0700 and two distinct paths that
// are reserved but not yet created. After ShutDown the directory must be gone even with a file
// written inside it.
TEST(ProgramTest, StartUpReservesTwoPathsInAPrivateDirectoryThatShutDownRemoves) {
  RegisterShutDown();
  ScopedTempDir parent;
  Program program(CodePage::kUtf8);
  program.StartUp(parent.path());
  const TempPaths& temp = program.State().temp;
  ASSERT_FALSE(temp.directory.empty());
  struct stat info {};
  ASSERT_EQ(stat(temp.directory.c_str(), &info), 0);
  // Only the permission bits are compared: read, write and search for the owner, nothing for group
  // or others.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_NE(temp.source_path, temp.binary_path);
  EXPECT_FALSE(PathExists(temp.source_path));
  EXPECT_FALSE(PathExists(temp.binary_path));
  EXPECT_EQ(program.Window().状态条1->Text(), "");

  // A file a command leaves behind must not stop ShutDown from removing the directory.
  ASSERT_TRUE(WriteWholeFile(temp.binary_path, "left by a command"));
  ShutDown();
  EXPECT_FALSE(PathExists(temp.directory));
}

// A parent that does not exist makes ReserveTempPaths return an empty directory. StartUp then
// shows the failure text, and Bridge later hands every command empty source and binary paths.
TEST(ProgramTest, StartUpWithoutAPrivateDirectorySaysSoAndLeavesThePathsEmpty) {
  ScopedTempDir parent;
  Program program(CodePage::kUtf8);
  program.StartUp(parent.File("missing"));
  EXPECT_TRUE(program.State().temp.source_path.empty());
  EXPECT_TRUE(program.State().temp.binary_path.empty());
  EXPECT_TRUE(program.Window().状态条1->Text().startsWith("无法创建临时目录"));
}

// On a double-byte system too the editor keeps what is typed: the commands convert where a
// file is written.
TEST(MainWindowTest, EditorIsUtf8OnADoubleByteSystem) {
  // The window is a temporary here and is destroyed once the code-page query returns.
  EXPECT_EQ(MainWindow(CodePage::kDoubleByte)
                .代码编辑框->SendScintilla(QsciScintillaBase::SCI_GETCODEPAGE),
            QsciScintillaBase::SC_CP_UTF8);
}

}  // namespace
}  // namespace quillon
