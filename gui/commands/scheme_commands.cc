/*
 * Loads, saves and resets the editor's colour scheme through a CodeView: colour pickers by slot
 * and a font chooser on one side, and a packed scheme block in the file at scheme_path on the
 * other. Loading only fills the controls; RevertScheme, RestoreDefaultScheme and ChooseEditorFont
 * then apply them with ApplyColourScheme. Status reports start with fixed prefixes, so a later
 * success removes only its own kind of report and leaves other messages alone.
 */
#include <QString>

#include <optional>

#include "commands/code_view.h"
#include "commands/status_texts.h"
#include "controls/color_picker.h"
#include "controls/common_dlg.h"
#include "controls/qt_text.h"
#include "controls/status_bar.h"
#include "platform/file_ops.h"
#include "scheme/scheme.h"
#include "scheme/scheme_block.h"

namespace quillon {

namespace {

// Takes away an earlier report of the kind that starts with prefix.
void ClearReport(const CodeView& view, const QString& prefix) {
  // A null status bar means nothing is reported, and every caller goes through this check.
  if (view.status != nullptr && view.status->Text().startsWith(prefix)) view.status->Clear();
}

void ReportSaveFailure(const CodeView& view, const QString& cause) {
  if (view.status != nullptr) view.status->ShowText(SchemeNotSavedText(cause));
}

}  // namespace

bool LoadScheme(const CodeView& view, std::string_view block) {
  const std::optional<ParsedScheme> scheme = SchemeFromBlock(block, view.code_page);
  if (!scheme) return false;
  // Slots count from 1 but colours are stored from index 0. A slot with no colour in the block
  // keeps its picker's current colour.
  for (int slot = 1; slot <= kSchemeSlotCount; ++slot) {
    const std::optional<int>& colour = scheme->colours[static_cast<size_t>(slot - 1)];
    if (colour) PickerForSlot(view, slot)->SetColour(*colour);
  }
  view.font_chooser->SetPointSize(scheme->point_size);
  view.font_chooser->SetFaceName(ToQString(scheme->face_name, view.code_page));
  return true;
}

void SaveScheme(const CodeView& view) {
  SchemeColours colours{};
  for (int slot = 1; slot <= kSchemeSlotCount; ++slot) {
    colours[static_cast<size_t>(slot - 1)] = PickerForSlot(view, slot)->Colour();
  }
  const std::string text =
      SchemeText(colours, FromQString(view.font_chooser->FaceName(), view.code_page),
                 view.font_chooser->PointSize());
  const std::string block = PackSchemeBlock(text);
  // An empty block means packing failed, and then nothing is written.
  if (block.empty()) {
    ReportSaveFailure(view, SchemeCompressionFailureCause());
    return;
  }
  // A returned errno means the write failed; it becomes the reported cause.
  if (const std::optional<int> error = WriteFileAtomically(view.scheme_path, block)) {
    ReportSaveFailure(view, WriteFailureCause(*error));
    return;
  }
  // After a good save, both kinds of scheme report are out of date, so both are taken away.
  ClearReport(view, SchemeNotSavedPrefix());
  ClearReport(view, SchemeUnusablePrefix());
}

bool LoadSchemeFile(const CodeView& view) {
  const FileContent file = ReadRegularFile(view.scheme_path, kMaxSchemeFileBytes);
  if (file.failure == ReadFailure::kMissing) {
    // No file yet, as on the first start: nothing to report.
    ClearReport(view, SchemeUnusablePrefix());
    return false;
  }
  // A file that reads but holds no parseable block falls through to the unusable report, just as a
  // read failure does.
  if (file.failure == ReadFailure::kNone && LoadScheme(view, file.bytes)) {
    ClearReport(view, SchemeUnusablePrefix());
    return true;
  }
  if (view.status != nullptr) {
    view.status->ShowText(SchemeUnusableText(file));
  }
  return false;
}

void RevertScheme(const CodeView& view) {
  // When the file is missing or unusable, the defaults are loaded, so the controls do not keep
  // unsaved edits.
  if (!LoadSchemeFile(view)) {
    LoadScheme(view, DefaultSchemeBlock());
  }
  ApplyColourScheme(view);
}

void RestoreDefaultScheme(const CodeView& view) {
  LoadScheme(view, DefaultSchemeBlock());
  ApplyColourScheme(view);
}

void ChooseEditorFont(const CodeView& view) {
  // The scheme is applied only when the dialog is accepted.
  if (view.font_chooser->Open(view.dialog_parent)) ApplyColourScheme(view);
}

}  // namespace quillon
