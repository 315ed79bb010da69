#pragma once

namespace quillon {

// While it lives, file modes bind the calling thread as they bind an ordinary user, also
// when it runs as root: CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH leave the thread's
// effective capability set and come back at scope exit. Only this thread is affected; the
// widgets and commands under test run on it. A process it starts regains root's rights when
// it executes a program.
class ScopedFileModesApply {
 public:
  ScopedFileModesApply();
  ~ScopedFileModesApply();
  ScopedFileModesApply(const ScopedFileModesApply&) = delete;
  ScopedFileModesApply& operator=(const ScopedFileModesApply&) = delete;

  // False when the capabilities could not be read or changed; file modes may then not bind.
  bool ok() const { return m_ok; }

 private:
  bool m_ok = false;
  bool m_changed = false;
  unsigned int m_saved_effective[2] = {};
};

}  // namespace quillon
