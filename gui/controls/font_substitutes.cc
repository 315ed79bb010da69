#include "controls/font_substitutes.h"

#include <QFont>
#include <QFontDatabase>
#include <QString>
#include <QStringList>

namespace quillon {

void InstallFontSubstitutions() {
  // Substitutes are only consulted for a face that is not installed, so a machine that has
  // the real face keeps it.
  const QString fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
  QFont::insertSubstitutions(QStringLiteral("新宋体"),
                             {QStringLiteral("NSimSun"), QStringLiteral("WenQuanYi Micro Hei Mono"),
                              QStringLiteral("Noto Sans Mono CJK SC"), fixed});
  QFont::insertSubstitutions(
      QStringLiteral("微软雅黑"),
      {QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei"),
       QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Sans Serif")});
  // Chinese characters that a fixed-pitch Latin face lacks come from the system's fallbacks.
  QFont::insertSubstitutions(
      QStringLiteral("Fixedsys"),
      {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"), fixed});
}

}  // namespace quillon
