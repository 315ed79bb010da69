/*
 * Builds the window, the two tool jobs and an application-wide filter for Esc and window close,
 * then wires each button to its command. The constructor stores the code page and the tool time
 * limit in m_state before BindEvents runs. The byte-field commands copy the code page at bind
 * time, while the tool and scheme commands read everything through Bridge or View on each click,
 * so paths that StartUp fills later still reach every run. StartUp runs from the window's created
 * event with the system temporary directory: it reserves the paths, queues the directory for
 * removal at shut-down and starts the code view.
 */
#include "window/program.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

#include "commands/byte_field_commands.h"
#include "commands/code_view.h"
#include "commands/listing_link.h"
#include "commands/status_texts.h"
#include "commands/tool_bridge.h"
#include "commands/tool_job.h"
#include "controls/color_picker.h"
#include "controls/qt_text.h"
#include "controls/status_bar.h"
#include "platform/file_ops.h"
#include "platform/shut_down.h"
#include "window/main_window.h"
#include "window/tool_time_limit.h"

namespace quillon {

namespace {

// Esc anywhere in the program, and closing the window, cancel the run in progress; closing
// the window also stops the round-trip check.
class CancelKeys : public QObject {
 public:
  // The three pointers are borrowed. Program owns the jobs and the window and removes this filter
  // in its destructor body, before any member is destroyed.
  CancelKeys(ToolJob* job, ToolJob* check, QWidget* window)
      : m_job(job), m_check(check), m_window(window) {}

 protected:
  // Installed on the application, it sees every object's events. A close of the window cancels the
  // check whether or not a run is going; apart from that, nothing is touched unless m_job is
  // running.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close && watched == m_window) m_check->Cancel();
    if (!m_job->Running()) return false;
    // Esc is accepted on ShortcutOverride too, so no shortcut takes the key. Only the KeyPress
    // cancels, and returning true keeps the key from its target widget.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
      if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (event->type() == QEvent::KeyPress) m_job->Cancel();
        event->accept();
        return true;
      }
    } else if (event->type() == QEvent::Close && watched == m_window) {
      m_job->Cancel();
    }
    return false;
  }

 private:
  ToolJob* m_job;
  ToolJob* m_check;
  QWidget* m_window;
};

}  // namespace

// Members are built in declaration order, so m_window exists before m_job takes its status bar and
// before CancelKeys takes all three objects.
Program::Program(CodePage code_page)
    : m_window(std::make_unique<MainWindow>(code_page)),
      m_job(std::make_unique<ToolJob>(m_window->状态条1)),
      m_check(std::make_unique<ToolJob>()),
      m_cancel_keys(std::make_unique<CancelKeys>(m_job.get(), m_check.get(), m_window.get())) {
  m_state.code_page = code_page;
  // QCoreApplication::instance() is used here without a check, so an application object must exist
  // before any Program is built.
  QCoreApplication::instance()->installEventFilter(m_cancel_keys.get());
  m_state.tool_time_limit = ToolTimeLimitSetting();
  BindEvents();
}

// Both jobs are cancelled before any member is destroyed, the check first. The instance check lets
// this destructor run after the application object is gone.
Program::~Program() {
  m_check->Cancel();
  m_job->Cancel();
  if (QCoreApplication* app = QCoreApplication::instance()) {
    app->removeEventFilter(m_cancel_keys.get());
  }
}

void Program::BindEvents() {
  MainWindow& w = *m_window;
  // The handler captures this, so it relies on the window being owned by this Program and
  // destroyed with it.
  w.SetCreatedHandler([this] { StartUp(SystemTempDirectory()); });

  EditBox& bytes = *w.编辑框1;
  StatusBar& status = *w.状态条1;
  // Copied once, so the base conversion always uses the constructor's code page.
  const CodePage code_page = m_state.code_page;
  // The status bar tells the present: every command clears an earlier command's message
  // before it runs, and shows its own if it has one.
  auto bind = [&w, &status](QPushButton* button, std::function<void()> command) {
    // With the window as context object, the connection ends when the window is destroyed. The
    // captured status reference lives exactly as long as the window.
    QObject::connect(button, &QPushButton::clicked, &w, [&status, command = std::move(command)] {
      status.Clear();
      command();
    });
  };
  bind(w.按钮10, [&bytes, &status, code_page] { ConvertBase(bytes, status, code_page); });
  bind(w.按钮11, [&bytes] { CopyBytesText(bytes); });
  bind(w.按钮12, [&bytes] { ClearBytesText(bytes); });

  // Each of these results says what the status bar shows, and a cancelled run leaves it as
  // it was.
  QObject::connect(w.按钮8, &QPushButton::clicked, &w, [this] { Assemble(Bridge()); });
  QObject::connect(w.按钮9, &QPushButton::clicked, &w, [this] { Disassemble(Bridge()); });
  // While a tool runs, no command can start: a click is not queued to run afterwards.
  const std::vector<QPushButton*> commands = {w.按钮8, w.按钮9, w.按钮10, w.按钮12,
                                              w.按钮1, w.按钮3, w.按钮4,  w.按钮5};
  // 按钮11 and the reserved buttons are left out, so copying still works during a run, and the
  // reserved buttons stay disabled after finished re-enables the rest.
  auto enable = [commands](bool on) {
    for (QPushButton* button : commands) button->setEnabled(on);
  };
  // Only m_job toggles the buttons; runs of m_check leave every button enabled.
  QObject::connect(m_job.get(), &ToolJob::started, &w, [enable] { enable(false); });
  QObject::connect(m_job.get(), &ToolJob::finished, &w, [enable] { enable(true); });

  bind(w.按钮1, [this] { ChooseEditorFont(View()); });
  bind(w.按钮3, [this] { SaveScheme(View()); });
  bind(w.按钮4, [this] { RestoreDefaultScheme(View()); });
  bind(w.按钮5, [this] { RevertScheme(View()); });
  LinkListingAndEditor(w.超级列表框, w.代码编辑框);
  // The pickers' change events go to 寄存器's handler, which StartCodeView sets.
}

// An empty directory from ReserveTempPaths means failure: the status bar shows the failure text,
// nothing is queued for removal, and the code view starts anyway.
void Program::StartUp(const std::string& temp_parent) {
  m_state.temp = ReserveTempPaths(temp_parent);
  if (m_state.temp.directory.empty()) {
    m_window->状态条1->ShowText(TempDirectoryFailureText(temp_parent, m_state.code_page));
  } else {
    RemoveAtShutDown(m_state.temp.directory);
  }
  StartCodeView();
}

// The qualified name calls the free function, not this member.
void Program::StartCodeView() { quillon::StartCodeView(View()); }

// Built afresh on each click, so a run sees the paths StartUp reserved even though the buttons
// were bound earlier. Before StartUp, or after a failed one, those paths are empty.
ToolBridge Program::Bridge() const {
  const MainWindow& w = *m_window;
  ToolBridge bridge;
  bridge.editor = w.代码编辑框;
  bridge.bytes = w.编辑框1;
  bridge.listing = w.超级列表框;
  bridge.status = w.状态条1;
  bridge.source_path = m_state.temp.source_path;
  bridge.binary_path = m_state.temp.binary_path;
  bridge.code_page = m_state.code_page;
  bridge.job = m_job.get();
  bridge.check = m_check.get();
  bridge.temp_directory = m_state.temp.directory;
  bridge.time_limit = m_state.tool_time_limit;
  return bridge;
}

// scheme_path is relative, so the scheme file resolves against whatever the current directory is
// when each command runs.
CodeView Program::View() const {
  MainWindow& w = *m_window;
  CodeView view;
  view.editor = w.代码编辑框;
  view.pickers = w.PickersBySlot();
  view.font_chooser = w.通用对话框1;
  view.status = w.状态条1;
  view.dialog_parent = &w;
  view.scheme_path = kSchemeFileName;
  view.code_page = m_state.code_page;
  return view;
}

}  // namespace quillon
