#include "testsupport/scoped_mount.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quillon {

ScopedTmpfs::ScopedTmpfs(const std::string& options, bool read_only)
    : m_path(m_parent.File("mnt")) {
  if (::mkdir(m_path.c_str(), 0700) != 0) {
    m_error = std::string("mkdir: ") + std::strerror(errno);
    return;
  }
  const unsigned long flags = MS_NOSUID | MS_NODEV | (read_only ? MS_RDONLY : 0);
  if (::mount("tmpfs", m_path.c_str(), "tmpfs", flags, options.c_str()) != 0) {
    m_error = std::string("mount -t tmpfs: ") + std::strerror(errno);
    return;
  }
  m_mounted = true;
}

ScopedTmpfs::~ScopedTmpfs() {
  // Detached even while something inside is still open; the parent folder goes after it.
  if (m_mounted) ::umount2(m_path.c_str(), MNT_DETACH);
}

bool FillFileSystem(const std::string& folder) {
  const std::string path = folder + "/filler";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  char block[4096] = {};
  int error = 0;
  // A short write is followed by one more, which then reports the full disk.
  for (;;) {
    if (::write(fd, block, sizeof block) < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
  }
  ::close(fd);
  return error == ENOSPC;
}

}  // namespace quillon
