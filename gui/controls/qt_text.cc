/*
 * Converts between byte strings and QString in one of two code pages: UTF-8 through Qt's own UTF-8
 * routines, anything else through a GB18030 codec. When Qt offers no such codec, both directions
 * fall back to Latin-1, one byte per character.
 */
#include "controls/qt_text.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringEncoder>

namespace quillon {

namespace {

// GB18030 is a superset of GBK, so it reads and writes every GBK text unchanged.
constexpr const char* kDoubleByteCodec = "GB18030";

}  // namespace

QString ToQString(std::string_view bytes, CodePage code_page) {
  const auto size = static_cast<qsizetype>(bytes.size());
  if (code_page == CodePage::kUtf8) return QString::fromUtf8(bytes.data(), size);
  QStringDecoder decoder(kDoubleByteCodec);
  // An invalid decoder means the codec is unavailable; Latin-1 still turns each byte into one
  // character, so no byte is dropped.
  if (!decoder.isValid()) return QString::fromLatin1(bytes.data(), size);
  return decoder.decode(QByteArrayView(bytes.data(), size));
}

std::string FromQString(const QString& text, CodePage code_page) {
  if (code_page == CodePage::kUtf8) {
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
  }
  QStringEncoder encoder(kDoubleByteCodec);
  if (!encoder.isValid()) {
    const QByteArray latin1 = text.toLatin1();
    return std::string(latin1.constData(), static_cast<size_t>(latin1.size()));
  }
  const QByteArray encoded = encoder.encode(text);
  return std::string(encoded.constData(), static_cast<size_t>(encoded.size()));
}

}  // namespace quillon
