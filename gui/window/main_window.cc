/*
 * Builds the program's fixed-size main window: a code editor; a group box holding twelve labelled
 * colour pickers; seven buttons below it; and, in a right column, a byte field with its hint
 * label, five command buttons, a listing and a status bar along the bottom. Place sets each
 * visible control's object name and absolute geometry, and the controls take either their caption
 * or their object name as accessible name. RaiseCreated runs the handler from SetCreatedHandler at
 * most once, and ShowCentred places the window on the primary screen before showing it.
 */
#include "window/main_window.h"

#include <QFont>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <utility>

#include "controls/code_style_edit.h"
#include "controls/color_picker.h"
#include "controls/common_dlg.h"
#include "controls/edit_box.h"
#include "controls/list_view.h"
#include "controls/status_bar.h"
#include "scheme/scheme.h"

namespace quillon {

namespace {

constexpr int kStatusBarHeight = 20;
// Label and picker sizes shared by every pair in the scheme panel; the columns are 128 pixels
// apart (15, 143, 271, …), so a 104-pixel picker leaves 24 pixels before the next column.
constexpr int kLabelWidth = 80;
constexpr int kLabelHeight = 16;
constexpr int kPickerWidth = 104;
constexpr int kPickerHeight = 24;

// Returns the same pointer it was given, so creating, naming, placing and assigning a control fit
// in one expression; geometry is in the parent's coordinates.
template <typename Control>
Control* Place(Control* control, const char* name, int left, int top, int width, int height) {
  control->setObjectName(QString::fromUtf8(name));
  control->setGeometry(left, top, width, height);
  return control;
}

// Neither auto-default nor default, so no button takes the default-button role; the buttons passed
// false for enabled stay disabled.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, int left, int top,
                        int width, int height, bool enabled = true) {
  auto* button =
      Place(new QPushButton(QString::fromUtf8(caption), parent), name, left, top, width, height);
  button->setAutoDefault(false);
  button->setDefault(false);
  button->setEnabled(enabled);
  button->setAccessibleName(button->text());
  return button;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, int left, int top,
                  int width, int height) {
  auto* label =
      Place(new QLabel(QString::fromUtf8(caption), parent), name, left, top, width, height);
  // Plain text keeps a caption from being read as rich text; with no wrapping, a long caption such
  // as the hint stays on one line and is clipped at the label's width.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label->setWordWrap(false);
  label->setAccessibleName(label->text());
  return label;
}

// A picker starts with the built-in scheme's colour of its slot.
ColorPicker* MakePicker(QWidget* parent, const char* name, int left, int top) {
  auto* picker = Place(new ColorPicker(parent), name, left, top, kPickerWidth, kPickerHeight);
  // Every slot in kSchemeSlots that matches this picker's name sets the colour, so if several
  // match, the last one wins.
  for (const SchemeSlot& slot : kSchemeSlots) {
    if (slot.picker == name) picker->SetColour(slot.default_colour);
  }
  picker->setAccessibleName(picker->objectName());
  return picker;
}

}  // namespace

// CustomizeWindowHint replaces the default title-bar buttons with those listed, leaving out
// maximise; together with setFixedSize, the window cannot be resized.
MainWindow::MainWindow(CodePage code_page, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("MainWindow"));
  setWindowTitle(QStringLiteral("Quillon  Doru分享"));
  setFixedSize(kClientWidth, kClientHeight);
  // The dialog font of the desktops Quillon is made for; the places and sizes of the
  // controls are measured for its 12-pixel height.
  QFont gui_font(QStringLiteral("微软雅黑"));
  gui_font.setPixelSize(12);
  setFont(gui_font);

  代码编辑框 = Place(new CodeStyleEdit(this), "代码编辑框", 11, 11, 775, 461);
  代码编辑框->setAccessibleName(代码编辑框->objectName());
  分组框1 = Place(new QGroupBox(this), "分组框1", 11, 477, 776, 136);
  分组框1->setAccessibleName(分组框1->objectName());

  按钮1 = MakeButton(this, "按钮1", "选择字体", 11, 621, 96, 32);
  按钮2 = MakeButton(this, "按钮2", "预留按钮", 114, 621, 96, 32, false);
  按钮3 = MakeButton(this, "按钮3", "保存配色", 250, 621, 96, 32);
  按钮4 = MakeButton(this, "按钮4", "恢复默认", 353, 621, 96, 32);
  按钮5 = MakeButton(this, "按钮5", "撤销改动", 456, 621, 96, 32);
  按钮6 = MakeButton(this, "按钮6", "预留按钮", 590, 621, 96, 32, false);
  按钮7 = MakeButton(this, "按钮7", "预留按钮", 692, 621, 96, 32, false);

  // Never shown: it holds the editor's font and opens the font dialog.
  通用对话框1 = new CommonDlg(code_page, this);
  通用对话框1->setObjectName(QStringLiteral("通用对话框1"));

  标签13 = MakeLabel(this, "标签13", "输入字节集｛53,192,68,54,195｝或者 字节数组：E1 D8 53 A8 C3",
                     807, 13, 369, 16);
  编辑框1 = Place(new EditBox(this), "编辑框1", 803, 37, 693, 136);
  编辑框1->setAccessibleName(编辑框1->objectName());
  按钮8 = MakeButton(this, "按钮8", "汇编代码 >> 字节集", 843, 181, 128, 32);
  按钮9 = MakeButton(this, "按钮9", "汇编代码 << 字节集", 979, 181, 128, 32);
  按钮10 = MakeButton(this, "按钮10", "进制互转", 1144, 181, 96, 32);
  按钮11 = MakeButton(this, "按钮11", "复制内容", 1248, 181, 96, 32);
  按钮12 = MakeButton(this, "按钮12", "清空内容", 1352, 181, 96, 32);
  超级列表框 = Place(new ListView(code_page, this), "超级列表框", 803, 224, 693, 428);
  超级列表框->setAccessibleName(超级列表框->objectName());
  // The bar spans the full client width, and its top is kClientHeight minus 20, so it sits flush
  // with the bottom edge.
  状态条1 = Place(new StatusBar(this), "状态条1", 0, kClientHeight - kStatusBarHeight, kClientWidth,
                  kStatusBarHeight);
  状态条1->setAccessibleName(状态条1->objectName());

  // The scheme panel: six columns of two label-picker pairs.
  QWidget* panel = 分组框1;
  // Positions within the group box: a label at 16 with its picker at 38, and a label at 72 with
  // its picker at 94, leaving 6 pixels under each 16-pixel label.
  constexpr int kTop1 = 16, kPickerTop1 = 38, kTop2 = 72, kPickerTop2 = 94;
  标签1 = MakeLabel(panel, "标签1", "寄存器高亮：", 15, kTop1, kLabelWidth, kLabelHeight);
  寄存器 = MakePicker(panel, "寄存器", 15, 37);
  标签2 = MakeLabel(panel, "标签2", "基础指令高亮：", 15, kTop2, kLabelWidth, kLabelHeight);
  基础指令 = MakePicker(panel, "基础指令", 15, kPickerTop2);
  标签6 = MakeLabel(panel, "标签6", "背景颜色高亮：", 143, kTop1, kLabelWidth, kLabelHeight);
  背景颜色 = MakePicker(panel, "背景颜色", 143, kPickerTop1);
  标签12 = MakeLabel(panel, "标签12", "光标颜色高亮：", 143, kTop2, kLabelWidth, kLabelHeight);
  光标颜色 = MakePicker(panel, "光标颜色", 143, kPickerTop2);
  标签3 = MakeLabel(panel, "标签3", "标点符号高亮：", 271, kTop1, kLabelWidth, kLabelHeight);
  标点符号 = MakePicker(panel, "标点符号", 271, kPickerTop1);
  标签4 = MakeLabel(panel, "标签4", "数字常量高亮：", 271, kTop2, kLabelWidth, kLabelHeight);
  数字常量 = MakePicker(panel, "数字常量", 271, kPickerTop2);
  标签7 = MakeLabel(panel, "标签7", "选择文本前景：", 399, kTop1, kLabelWidth, kLabelHeight);
  文本前景 = MakePicker(panel, "文本前景", 399, kPickerTop1);
  标签8 = MakeLabel(panel, "标签8", "选择文本背景：", 399, kTop2, kLabelWidth, kLabelHeight);
  文本背景 = MakePicker(panel, "文本背景", 399, kPickerTop2);
  标签9 = MakeLabel(panel, "标签9", "代码错误高亮：", 527, kTop1, kLabelWidth, kLabelHeight);
  代码错误 = MakePicker(panel, "代码错误", 527, kPickerTop1);
  标签5 = MakeLabel(panel, "标签5", "跳转指令高亮：", 527, kTop2, kLabelWidth, kLabelHeight);
  跳转指令 = MakePicker(panel, "跳转指令", 527, kPickerTop2);
  标签11 = MakeLabel(panel, "标签11", "行号编号高亮：", 655, kTop1, kLabelWidth, kLabelHeight);
  行号编号 = MakePicker(panel, "行号编号", 655, kPickerTop1);
  标签10 = MakeLabel(panel, "标签10", "行号背景高亮：", 655, kTop2, kLabelWidth, kLabelHeight);
  行号背景 = MakePicker(panel, "行号背景", 655, kPickerTop2);
}

// The array is in slot order, not layout order: index i is the picker for slot i, so any caller
// that pairs colours by index relies on this order.
std::array<ColorPicker*, 12> MainWindow::PickersBySlot() const {
  return {寄存器,   基础指令, 跳转指令, 标点符号, 数字常量, 背景颜色,
          代码错误, 行号背景, 行号编号, 文本前景, 文本背景, 光标颜色};
}

void MainWindow::SetCreatedHandler(std::function<void()> handler) {
  m_created_handler = std::move(handler);
}

void MainWindow::RaiseCreated() {
  // A handler that is set only after the first call never runs.
  if (m_created) return;
  m_created = true;
  if (m_created_handler) m_created_handler();
}

void MainWindow::ShowCentred() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen the window is shown wherever it already stands.
  if (screen != nullptr) {
    // Before the first show the frame is not known yet; the client size stands for it,
    // which is exact where no window manager adds a frame.
    const QRect area = screen->geometry();
    const QSize outer = frameGeometry().size();
    // For example, on a 1920-pixel-wide screen an outer width of 1500 gives x = 0 + (1920 - 1500)
    // / 2 = 210.
    move(area.x() + (area.width() - outer.width()) / 2,
         area.y() + (area.height() - outer.height()) / 2);
  }
  show();
}

}  // namespace quillon
