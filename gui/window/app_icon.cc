/*
 * Gathers the application icon from resource pictures at 16, 32, 48 and 256 pixels.
 */
#include "window/app_icon.h"

#include <QString>

namespace quillon {

QIcon ApplicationIcon() {
  QIcon icon;
  for (const int size : {16, 32, 48, 256}) {
    icon.addFile(QStringLiteral(":/quillon/quillon-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

}  // namespace quillon
