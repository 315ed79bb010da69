#include "testsupport/file_permissions.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quillon {

namespace {

// The raw system calls act on the calling thread only, which is what a scoped change needs.
bool GetCaps(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capget, &header, data) == 0;
}

bool SetCaps(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capset, &header, data) == 0;
}

constexpr unsigned int kDacMask =
    (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);  // both lie in the first word

}  // namespace

ScopedFileModesApply::ScopedFileModesApply() {
  static_assert(CAP_DAC_OVERRIDE < 32 && CAP_DAC_READ_SEARCH < 32);
  __user_cap_data_struct data[2] = {};
  if (!GetCaps(data)) return;
  m_saved_effective[0] = data[0].effective;
  m_saved_effective[1] = data[1].effective;
  if ((data[0].effective & kDacMask) == 0) {
    m_ok = true;  // an ordinary user: modes bind already
    return;
  }
  data[0].effective &= ~kDacMask;
  m_ok = SetCaps(data);
  m_changed = m_ok;
}

ScopedFileModesApply::~ScopedFileModesApply() {
  if (!m_changed) return;
  __user_cap_data_struct data[2] = {};
  if (!GetCaps(data)) return;
  data[0].effective = m_saved_effective[0];
  data[1].effective = m_saved_effective[1];
  SetCaps(data);
}

}  // namespace quillon
