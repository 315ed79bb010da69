#pragma once

namespace quillon {

// Maps the faces the window and the scheme file name ("新宋体", "微软雅黑", "Fixedsys") to
// installed faces of the same kind where the machine lacks them; the names themselves stay.
// Call once after the application object exists and before any window is made.
void InstallFontSubstitutions();

}  // namespace quillon
