#pragma once

#include <QColor>
#include <QString>

namespace quillon {

// Colours travel as 0x00BBGGRR, the form the editor's colour messages take.
inline QColor BgrToQColor(int bgr) {
  return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

inline int QColorToBgr(const QColor& colour) {
  return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

// "#RRGGBB" in upper case.
inline QString BgrToHexName(int bgr) { return BgrToQColor(bgr).name(QColor::HexRgb).toUpper(); }

}  // namespace quillon
