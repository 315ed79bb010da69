#pragma once

#include <optional>
#include <string>

namespace quillon {

// Sets an environment variable for a scope and restores it, or removes it again when it
// was not set before.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

}  // namespace quillon
