#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

// Whole-file and directory operations. Paths are byte strings: on POSIX as the file system
// takes them, on Windows UTF-8 (turned into UTF-16 at each system call).

// Creates or truncates path and writes bytes (nothing for an empty string). An empty
// path or a file that cannot be opened or written gives false, and *error, when given,
// receives the errno of the failing step.
bool WriteWholeFile(const std::string& path, std::string_view bytes, int* error = nullptr);

// Writes a new file beside path and renames it over path, so that a crash or a full disk
// never leaves a damaged file. On failure the old file stays as it was and the result is
// the errno of the failing step.
std::optional<int> WriteFileAtomically(const std::string& path, std::string_view bytes);

// Why a read gave no content.
enum class ReadFailure {
  kNone,
  kMissing,         // nothing under that name, or an empty path
  kNotRegularFile,  // a directory, FIFO, device or socket: never opened for reading
  kTooLarge,        // more bytes than the caller's bound
  kSystemError,     // see FileContent::error (EACCES when reading is not permitted)
};

struct FileContent {
  std::string bytes;  // empty unless failure is kNone
  ReadFailure failure = ReadFailure::kNone;
  int error = 0;  // the errno of a kSystemError
};

// Reads a regular file (a symbolic link is followed) of at most max_bytes. A FIFO or a
// device is refused before it is read, so that neither blocks nor reads without end.
FileContent ReadRegularFile(const std::string& path, size_t max_bytes);

// The whole content of a regular file. A missing, unreadable or not regular file, or an
// empty path, gives no bytes.
std::string ReadWholeFile(const std::string& path);

// Deletes a file; false when it did not exist or could not be deleted.
bool DeleteWholeFile(const std::string& path);

// True when a file, a directory or anything else exists under that name.
bool PathExists(const std::string& path);

// The system's temporary directory (TMPDIR, else /tmp; on Windows GetTempPath), without a
// trailing separator.
std::string SystemTempDirectory();

// Makes a new directory only this user can enter (mode 0700; on Windows a protected access
// list with this user alone) inside parent and gives its
// path, or nothing when it cannot be made.
std::optional<std::string> MakePrivateDirectory(const std::string& parent);

// Removes a directory and everything inside it; false when something is left.
bool RemoveDirectoryTree(const std::string& path);

// The path separator of the platform.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

}  // namespace quillon
