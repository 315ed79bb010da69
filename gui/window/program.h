#pragma once

#include <QObject>

#include <memory>
#include <string>

#include "text/codepage.h"
#include "window/app_state.h"

namespace quillon {

class MainWindow;
struct CodeView;
struct ToolBridge;
class ToolJob;

// The scheme file, relative to the current directory: the program's own folder.
inline constexpr const char* kSchemeFileName = "data.dsn";

// The program's window, its state and the bindings between them.
class Program {
 public:
  explicit Program(CodePage code_page);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  MainWindow& Window() { return *m_window; }
  // Runs the assemble and disassemble commands beside the window.
  ToolJob& Job() { return *m_job; }
  // Runs the round-trip check of each new listing beside the window.
  ToolJob& Check() { return *m_check; }
  const AppState& State() const { return m_state; }

  // The window's created event: reserves the two temporary paths inside a private
  // directory of this process, then runs the code view's start-up.
  void StartUp(const std::string& temp_parent);

 private:
  void BindEvents();
  // The code view's start-up steps: scheme file, font chooser, lexer, picker routes, colours.
  void StartCodeView();
  // The controls and paths each command works on, read afresh for every run.
  ToolBridge Bridge() const;
  CodeView View() const;

  AppState m_state;
  std::unique_ptr<MainWindow> m_window;
  // Declared after the window so that a run still going is cancelled before the window goes.
  std::unique_ptr<ToolJob> m_job;
  std::unique_ptr<ToolJob> m_check;
  std::unique_ptr<QObject> m_cancel_keys;
};

}  // namespace quillon
