#include <QString>

#include <cerrno>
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

// Every report of a failed save starts so; a later successful save takes it away.
const QString kNotSaved = QStringLiteral("配色未保存：");
// Every report of a scheme file that gave no scheme starts so; a later load, revert or save
// that works takes it away.
const QString kUnusable = QStringLiteral("配色文件无法使用");

void ClearReport(const CodeView& view, const QString& prefix) {
  if (view.status != nullptr && view.status->Text().startsWith(prefix)) view.status->Clear();
}

QString ReadFailureCause(const FileContent& file) {
  switch (file.failure) {
    case ReadFailure::kNone:
      return file.bytes.empty() ? QStringLiteral("文件为空") : QStringLiteral("内容损坏");
    case ReadFailure::kNotRegularFile:
      return QStringLiteral("不是普通文件");
    case ReadFailure::kTooLarge:
      return QStringLiteral("文件过大");
    case ReadFailure::kMissing:
    case ReadFailure::kSystemError:
      break;
  }
  if (file.error == EACCES || file.error == EPERM) return QStringLiteral("没有读取权限");
  return QStringLiteral("读取出错（错误 %1）").arg(file.error);
}

void ReportSaveFailure(const CodeView& view, const QString& cause) {
  if (view.status != nullptr) view.status->ShowText(kNotSaved + cause);
}

}  // namespace

bool LoadScheme(const CodeView& view, std::string_view block) {
  const std::optional<ParsedScheme> scheme = SchemeFromBlock(block, view.code_page);
  if (!scheme) return false;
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
  if (block.empty()) {
    ReportSaveFailure(view, QStringLiteral("压缩失败"));
    return;
  }
  if (const std::optional<int> error = WriteFileAtomically(view.scheme_path, block)) {
    ReportSaveFailure(view, WriteFailureCause(*error));
    return;
  }
  ClearReport(view, kNotSaved);
  ClearReport(view, kUnusable);
}

bool LoadSchemeFile(const CodeView& view) {
  const FileContent file = ReadRegularFile(view.scheme_path, kMaxSchemeFileBytes);
  if (file.failure == ReadFailure::kMissing) {
    // No file yet, as on the first start: nothing to report.
    ClearReport(view, kUnusable);
    return false;
  }
  if (file.failure == ReadFailure::kNone && LoadScheme(view, file.bytes)) {
    ClearReport(view, kUnusable);
    return true;
  }
  if (view.status != nullptr) {
    view.status->ShowText(
        QStringLiteral("%1（%2），已使用默认配色").arg(kUnusable, ReadFailureCause(file)));
  }
  return false;
}

void RevertScheme(const CodeView& view) {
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
  if (view.font_chooser->Open(view.dialog_parent)) ApplyColourScheme(view);
}

}  // namespace quillon
