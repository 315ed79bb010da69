#pragma once

#include <QIcon>

namespace quillon {

// The application icon, drawn from resources/quillon.svg. Its pictures are linked into
// the quillon executable.
QIcon ApplicationIcon();

}  // namespace quillon
