/*
 * Handlers for the byte field: converting its text to the other notation, copying it to the
 * clipboard, and clearing it.
 */
#include "commands/byte_field_commands.h"

#include <QChar>
#include <QClipboard>
#include <QGuiApplication>

#include <string>

#include "commands/status_texts.h"
#include "controls/edit_box.h"
#include "controls/qt_text.h"
#include "controls/status_bar.h"

namespace quillon {

void ConvertBase(EditBox& field, StatusBar& status, CodePage code_page) {
  const ByteFieldReading reading = ReadByteField(FromQString(field.Text(), code_page), code_page);
  // Text that stands for no bytes stays as typed, and the status bar says where reading stopped.
  if (!reading.Ok()) {
    status.ShowText(ByteFieldRefusal(reading, code_page));
    return;
  }
  // Each notation becomes the other, so a second press gives back the first notation in its
  // written-out form.
  const std::string converted =
      reading.byte_set ? BytesToHexText(reading.bytes) : BytesToByteSetText(reading.bytes);
  field.ReplaceText(ToQString(converted, code_page));
  // A conversion that worked removes any earlier refusal message.
  status.Clear();
}

void CopyBytesText(const EditBox& field) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return;
  clipboard->setText(field.Text());
}

void ClearBytesText(EditBox& field) { field.ReplaceText(QString()); }

}  // namespace quillon
