/*
 * Moves the code view's colour scheme and editor font between its colour pickers and font chooser
 * and a packed scheme block. Loading parses a block and sets each present slot colour and the
 * font. Saving reads them back, packs the text and writes it atomically, showing any failure on
 * the status bar. Revert and reset load a block and then apply the scheme to the view.
 */
#include <QString>

#include <cerrno>
#include <optional>

#include "app/color_picker.h"
#include "app/common_dlg.h"
#include "app/qt_text.h"
#include "app/status_bar.h"
#include "codeview/code_view.h"
#include "codeview/scheme.h"
#include "codeview/scheme_block.h"
#include "tools/file_ops.h"

namespace quillon {

namespace {

// Every report of a failed save starts so; a later successful save takes it away.
const QString kNotSaved = QStringLiteral("配色未保存：");

// Maps the errno from a failed write to a short cause; unlisted codes show their number.
QString WriteFailureCause(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return QStringLiteral("没有写入权限");
    case EROFS:
      return QStringLiteral("磁盘只读");
    case ENOSPC:
    case EDQUOT:
      return QStringLiteral("磁盘已满");
    case ENOENT:
    case ENOTDIR:
      return QStringLiteral("文件夹不存在");
    case EFBIG:
      return QStringLiteral("文件大小超出限制");
    case EISDIR:
      return QStringLiteral("同名文件夹已存在");
    default:
      return QStringLiteral("写入出错（错误 %1）").arg(error);
  }
}

void ReportSaveFailure(const CodeView& view, const QString& cause) {
  if (view.status != nullptr) view.status->ShowText(kNotSaved + cause);
}

}  // namespace

bool LoadScheme(const CodeView& view, std::string_view block) {
  const std::optional<ParsedScheme> scheme = SchemeFromBlock(block, view.code_page);
  if (!scheme) return false;
  // Slots count from 1 while colours is indexed from 0. A slot whose colour is absent keeps its
  // picker's current colour.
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
  // An empty packed block counts as a packing failure, and nothing is written.
  if (block.empty()) {
    ReportSaveFailure(view, QStringLiteral("压缩失败"));
    return;
  }
  if (const std::optional<int> error = WriteFileAtomically(view.scheme_path, block)) {
    ReportSaveFailure(view, WriteFailureCause(*error));
    return;
  }
  // Only a status text left by an earlier failed save is cleared, so other messages survive.
  if (view.status != nullptr && view.status->Text().startsWith(kNotSaved)) view.status->Clear();
}

void RevertScheme(const CodeView& view) {
  // A missing or unparsable saved file falls back to the default block.
  if (!LoadScheme(view, ReadWholeFile(view.scheme_path))) {
    LoadScheme(view, DefaultSchemeBlock());
  }
  ApplyColourScheme(view);
}

void RestoreDefaultScheme(const CodeView& view) {
  LoadScheme(view, DefaultSchemeBlock());
  ApplyColourScheme(view);
}

void ChooseEditorFont(const CodeView& view) {
  // The scheme is reapplied only when Open returns true.
  if (view.font_chooser->Open(view.dialog_parent)) ApplyColourScheme(view);
}

}  // namespace quillon
