/*
 * Carries out the byte field's three commands on an EditBox: rewriting it in the other byte
 * notation, copying its text to the clipboard, and emptying it.
 */
#include "app/byte_field_commands.h"

#include <QClipboard>
#include <QGuiApplication>

#include <string>

#include "app/edit_box.h"
#include "app/qt_text.h"
#include "bytes/byte_notation.h"

namespace quillon {

void ConvertBase(EditBox& field, CodePage code_page) {
  const std::string text = FromQString(field.Text(), code_page);
  // Any ',' or '{' marks a byte set, so "12,34" becomes hex "C 22".
  const std::string converted = IsByteSetText(text, code_page)
                                    ? ByteSetTextToHexText(text, code_page)
                                    : HexTextToByteSetText(text, code_page);
  field.SetText(ToQString(converted, code_page));
}

void CopyBytesText(const EditBox& field) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return;
  clipboard->setText(field.Text());
}

void ClearBytesText(EditBox& field) { field.SetText(QString()); }

}  // namespace quillon
