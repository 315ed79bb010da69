#include "app/program.h"

#include <QPushButton>
#include <QString>

#include "app/byte_field_commands.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "app/shut_down.h"
#include "app/status_bar.h"
#include "tools/file_ops.h"

namespace quillon {

Program::Program(CodePage code_page) : m_window(std::make_unique<MainWindow>(code_page)) {
  m_state.code_page = code_page;
  BindEvents();
}

Program::~Program() = default;

void Program::BindEvents() {
  MainWindow& w = *m_window;
  w.SetCreatedHandler([this] { StartUp(SystemTempDirectory()); });

  EditBox& bytes = *w.编辑框1;
  const CodePage code_page = m_state.code_page;
  QObject::connect(w.按钮10, &QPushButton::clicked, &w,
                   [&bytes, code_page] { ConvertBase(bytes, code_page); });
  QObject::connect(w.按钮11, &QPushButton::clicked, &w, [&bytes] { CopyBytesText(bytes); });
  QObject::connect(w.按钮12, &QPushButton::clicked, &w, [&bytes] { ClearBytesText(bytes); });

  // Still to bind here: 按钮8 Assemble, 按钮9 Disassemble (a ToolBridge over 代码编辑框,
  // 编辑框1, 超级列表框, 状态条1 and m_state.temp), 按钮1 ChooseEditorFont, 按钮3 SaveScheme,
  // 按钮4 RestoreDefaultScheme, 按钮5 RevertScheme, and 寄存器->SetChangeHandler with
  // ApplyColourScheme (a CodeView over the pickers of PickersBySlot()).
}

void Program::StartUp(const std::string& temp_parent) {
  m_state.temp = ReserveTempPaths(temp_parent);
  if (m_state.temp.directory.empty()) {
    m_window->状态条1->ShowText(
        QStringLiteral("无法创建临时目录：%1").arg(ToQString(temp_parent, m_state.code_page)));
  } else {
    RemoveAtShutDown(m_state.temp.directory);
  }
  StartCodeView();
}

void Program::StartCodeView() {
  // Not yet part of the program: StartCodeView(CodeView) of codeview/code_view.h runs here.
}

}  // namespace quillon
