#pragma once

#include <QString>

namespace quillon {

// The reason a file could not be written, from its errno, as the status bar says it.
QString WriteFailureCause(int error);

}  // namespace quillon
