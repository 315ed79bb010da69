// Any bytes as data.dsn, loaded into the real pickers, font chooser and editor: the file is
// re-read from disk on every run, as 按钮5 does.

#include <Qsci/qsciscintillabase.h>

#include <QApplication>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "commands/code_view.h"
#include "controls/code_style_edit.h"
#include "controls/color_picker.h"
#include "controls/common_dlg.h"
#include "controls/status_bar.h"
#include "fuzz_check.h"
#include "platform/file_ops.h"
#include "scheme/scheme.h"
#include "scheme/scheme_block.h"
#include "testsupport/scoped_temp_dir.h"

namespace {

using quillon::CodePage;
using Sci = QsciScintillaBase;

struct Window {
  Window() {
    view.editor = new quillon::CodeStyleEdit(&window);
    for (size_t i = 0; i < quillon::kSchemeSlots.size(); ++i) {
      auto* picker = new quillon::ColorPicker(&window);
      const std::string_view name = quillon::kSchemeSlots[i].picker;
      picker->setObjectName(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
      picker->SetColour(quillon::kSchemeSlots[i].default_colour);
      view.pickers[i] = picker;
    }
    view.font_chooser = new quillon::CommonDlg(CodePage::kUtf8, &window);
    view.status = new quillon::StatusBar(&window);
    view.dialog_parent = &window;
    view.scheme_path = dir.File("data.dsn");
    view.code_page = CodePage::kUtf8;
    quillon::StartCodeView(view);
    view.editor->SetText("mov eax, [ebx+4] ; note\r\n");
  }

  quillon::ScopedTempDir dir;
  QWidget window;
  quillon::CodeView view;
};

Window* g_window = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication app(*argc, *argv);
  g_window = new Window;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  // Odd first byte: the rest is a scheme text in a well-formed file; even: the file itself.
  const std::string file = (data[0] & 1) ? quillon::PackSchemeBlock(rest) : std::string(rest);
  const quillon::CodeView& view = g_window->view;
  FUZZ_CHECK(quillon::WriteWholeFile(view.scheme_path, file));

  quillon::RevertScheme(view);

  for (const quillon::ColorPicker* picker : view.pickers) {
    FUZZ_CHECK(picker->Colour() >= 0 && picker->Colour() <= 0xFFFFFF);
  }
  const std::string face = view.font_chooser->FaceName().toUtf8().toStdString();
  FUZZ_CHECK(face.size() <= quillon::kMaxFaceNameBytes);
  FUZZ_CHECK(view.font_chooser->PointSize() >= 0);
  // The editor draws what the pickers hold, at a size it can draw.
  const long size_drawn = view.editor->SendScintilla(Sci::SCI_STYLEGETSIZE, 0UL);
  FUZZ_CHECK(size_drawn >= 1 && size_drawn <= quillon::kMaxEditorPointSize);
  FUZZ_CHECK(view.editor->SendScintilla(Sci::SCI_STYLEGETBACK, 0UL) == view.pickers[5]->Colour());
  FUZZ_CHECK(view.editor->Text() == "mov eax, [ebx+4] ; note\r\n");
  return 0;
}
