#pragma once

#include <QWidget>

#include <array>
#include <functional>

#include "text/codepage.h"

class QGroupBox;
class QLabel;
class QPushButton;

namespace quillon {

class CodeStyleEdit;
class ColorPicker;
class CommonDlg;
class EditBox;
class ListView;
class StatusBar;

// The one window: a fixed client area holding all 43 controls at their places. Members
// carry the controls' names; each control's objectName is the same name.
class MainWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 1511;
  static constexpr int kClientHeight = 684;

  explicit MainWindow(CodePage code_page, QWidget* parent = nullptr);

  // The created event: runs once, after every control exists and before the window is
  // first shown.
  void SetCreatedHandler(std::function<void()> handler);
  void RaiseCreated();

  // Shows the window with its frame centred on the primary screen.
  void ShowCentred();

  // The twelve pickers in scheme slot order (寄存器 first).
  std::array<ColorPicker*, 12> PickersBySlot() const;

  CodeStyleEdit* 代码编辑框;
  QGroupBox* 分组框1;
  QPushButton* 按钮1;
  QPushButton* 按钮2;
  QPushButton* 按钮3;
  QPushButton* 按钮4;
  QPushButton* 按钮5;
  QPushButton* 按钮6;
  QPushButton* 按钮7;
  CommonDlg* 通用对话框1;
  QLabel* 标签13;
  EditBox* 编辑框1;
  QPushButton* 按钮8;
  QPushButton* 按钮9;
  QPushButton* 按钮10;
  QPushButton* 按钮11;
  QPushButton* 按钮12;
  ListView* 超级列表框;
  StatusBar* 状态条1;

  // The scheme panel, children of 分组框1.
  QLabel* 标签1;
  ColorPicker* 寄存器;
  QLabel* 标签2;
  ColorPicker* 基础指令;
  QLabel* 标签6;
  ColorPicker* 背景颜色;
  QLabel* 标签12;
  ColorPicker* 光标颜色;
  QLabel* 标签3;
  ColorPicker* 标点符号;
  QLabel* 标签4;
  ColorPicker* 数字常量;
  QLabel* 标签7;
  ColorPicker* 文本前景;
  QLabel* 标签8;
  ColorPicker* 文本背景;
  QLabel* 标签9;
  ColorPicker* 代码错误;
  QLabel* 标签5;
  ColorPicker* 跳转指令;
  QLabel* 标签11;
  ColorPicker* 行号编号;
  QLabel* 标签10;
  ColorPicker* 行号背景;

 private:
  std::function<void()> m_created_handler;
  bool m_created = false;
};

}  // namespace quillon
