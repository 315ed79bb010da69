#include "commands/byte_field_commands.h"

#include <QChar>
#include <QClipboard>
#include <QGuiApplication>

#include <string>

#include "controls/edit_box.h"
#include "controls/qt_text.h"
#include "controls/status_bar.h"

namespace quillon {

namespace {

// A part of the field's text as the status bar quotes it: control characters, which would
// not show, become their control pictures (U+2400 onwards).
QString Quoted(const ByteFieldReading& reading, CodePage code_page) {
  QString text = ToQString(reading.what, code_page);
  for (QChar& c : text) {
    if (c.unicode() < 0x20) {
      c = QChar(0x2400 + c.unicode());
    } else if (c.unicode() == 0x7F) {
      c = QChar(0x2421);
    }
  }
  if (reading.cut) text += QStringLiteral("…");
  return text;
}

}  // namespace

QString ByteFieldRefusal(const ByteFieldReading& reading, CodePage code_page) {
  switch (reading.fault) {
    case ByteFieldFault::kNone:
      break;
    case ByteFieldFault::kBadElement:
      return QStringLiteral("第 %1 个元素 \"%2\" 不是 -128～255 的十进制数")
          .arg(reading.place)
          .arg(Quoted(reading, code_page));
    case ByteFieldFault::kEmptyElement:
      return QStringLiteral("第 %1 个元素为空").arg(reading.place);
    case ByteFieldFault::kBadCharacter:
      return QStringLiteral("第 %1 个字符 \"%2\" 不是十六进制数字")
          .arg(reading.place)
          .arg(Quoted(reading, code_page));
    case ByteFieldFault::kOddGroup:
      return QStringLiteral("第 %1 组 \"%2\" 的数字个数是奇数")
          .arg(reading.place)
          .arg(Quoted(reading, code_page));
  }
  return {};
}

void ConvertBase(EditBox& field, StatusBar& status, CodePage code_page) {
  const ByteFieldReading reading = ReadByteField(FromQString(field.Text(), code_page), code_page);
  if (!reading.Ok()) {
    status.ShowText(ByteFieldRefusal(reading, code_page));
    return;
  }
  const std::string converted =
      reading.byte_set ? BytesToHexText(reading.bytes) : BytesToByteSetText(reading.bytes);
  field.ReplaceText(ToQString(converted, code_page));
  status.Clear();
}

void CopyBytesText(const EditBox& field) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return;
  clipboard->setText(field.Text());
}

void ClearBytesText(EditBox& field) { field.ReplaceText(QString()); }

}  // namespace quillon
