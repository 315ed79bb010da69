/*
 * Implements the whole-file and directory operations on POSIX and reports failures as errno
 * values. Reads check the file type twice: by name before opening and again on the opened
 * descriptor. Atomic writes go to a mkstemp file beside the target and are then renamed over it.
 */
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/file_ops.h"

namespace quillon {

namespace {

// write may take fewer bytes than asked, so the loop goes on from where it stopped. EINTR is
// retried, and any other failure leaves errno for the caller.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

bool WriteWholeFile(const std::string& path, std::string_view bytes, int* error) {
  int failure = 0;
  if (path.empty()) {
    failure = ENOENT;
  } else if (const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
             fd < 0) {
    failure = errno;
  } else {
    if (!WriteAll(fd, bytes)) failure = errno;
    // A failing close is reported only when nothing failed before it, so the first failure's errno
    // is the one kept.
    if (::close(fd) != 0 && failure == 0) failure = errno;
  }
  if (error != nullptr) *error = failure;
  return failure == 0;
}

std::optional<int> WriteFileAtomically(const std::string& path, std::string_view bytes) {
  if (path.empty()) return ENOENT;
  std::string temp = path + ".XXXXXX";
  // mkstemp fills in the XXXXXX of temp in place and creates the file exclusively, so an existing
  // name is never reused.
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return errno;
  int error = 0;
  // fsync comes before the rename, so the name points at the new content only once that content is
  // on disk.
  if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0) {
    // Keep the usual permissions of a user file rather than mkstemp's 0600.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(temp.c_str(), 0666 & ~mask);
    if (::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  }
  // The temporary file is removed on any failure, including a failed rename.
  if (error != 0) {
    ::unlink(temp.c_str());
    return error;
  }
  return std::nullopt;
}

FileContent ReadRegularFile(const std::string& path, size_t max_bytes) {
  FileContent content;
  // fail clears any bytes already read, so a partial read is never returned, and it returns a copy
  // of content.
  auto fail = [&content](ReadFailure failure, int error = 0) {
    content.bytes.clear();
    content.failure = failure;
    content.error = error;
    return content;
  };
  auto system_error = [&fail](int error) {
    return fail(
        error == ENOENT || error == ENOTDIR ? ReadFailure::kMissing : ReadFailure::kSystemError,
        error);
  };
  if (path.empty()) return fail(ReadFailure::kMissing, ENOENT);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return system_error(errno);
  // Opening a FIFO or a device could block or have effects of its own.
  if (!S_ISREG(st.st_mode)) return fail(ReadFailure::kNotRegularFile);
  // Non-blocking in case the name was replaced by a FIFO since the check above.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return system_error(errno);
  // fstat checks the descriptor itself, which is the file actually being read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(ReadFailure::kNotRegularFile);
  }
  if (static_cast<uintmax_t>(st.st_size) > max_bytes) {
    ::close(fd);
    return fail(ReadFailure::kTooLarge);
  }
  content.bytes.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      return fail(ReadFailure::kSystemError, error);
    }
    if (n == 0) break;
    // The file may grow while it is read.
    if (static_cast<size_t>(n) > max_bytes - content.bytes.size()) {
      ::close(fd);
      return fail(ReadFailure::kTooLarge);
    }
    content.bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return content;
}

std::string ReadWholeFile(const std::string& path) {
  // The largest size_t puts no bound on the size; the failure kind and errno are dropped.
  return ReadRegularFile(path, std::numeric_limits<size_t>::max()).bytes;
}

bool DeleteWholeFile(const std::string& path) {
  return !path.empty() && ::unlink(path.c_str()) == 0;
}

bool PathExists(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a dangling symbolic link still counts as existing.
  return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

std::string SystemTempDirectory() {
  const char* dir = std::getenv("TMPDIR");
  // Only an absolute TMPDIR is taken. Trailing slashes are trimmed, but a lone "/" stays.
  std::string result = (dir != nullptr && *dir == '/') ? dir : "/tmp";
  while (result.size() > 1 && result.back() == '/') result.pop_back();
  return result;
}

std::optional<std::string> MakePrivateDirectory(const std::string& parent) {
  std::string templ = parent;
  if (templ.empty() || templ.back() != '/') templ += '/';
  templ += "quillon-XXXXXX";
  if (::mkdtemp(templ.data()) == nullptr) return std::nullopt;  // mkdtemp makes it 0700
  return templ;
}

bool RemoveDirectoryTree(const std::string& path) {
  if (path.empty()) return false;
  auto remove_one = [](const char* name, const struct stat*, int, struct FTW*) -> int {
    return ::remove(name) == 0 ? 0 : -1;
  };
  ::nftw(path.c_str(), remove_one, 16, FTW_DEPTH | FTW_PHYS);
  return !PathExists(path);
}

}  // namespace quillon
