#pragma once

#include <string>

#include "testsupport/scoped_env.h"

namespace quillon {

// For its scope the system's temporary folder (TMP and TEMP) is a new folder whose name
// holds spaces and Chinese characters, below the real one; it is removed at the end.
class ScopedUnusualTemp {
 public:
  ScopedUnusualTemp();
  ~ScopedUnusualTemp();
  ScopedUnusualTemp(const ScopedUnusualTemp&) = delete;
  ScopedUnusualTemp& operator=(const ScopedUnusualTemp&) = delete;

  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
  ScopedEnv m_tmp;
  ScopedEnv m_temp;
};

}  // namespace quillon
