#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cwchar>
#include <limits>
#include <memory>
#include <string>

#include "platform/file_ops.h"
#include "platform/windows_text-win32.h"

namespace quillon {

namespace {

class File {
 public:
  explicit File(HANDLE handle) : m_handle(handle) {}
  ~File() { Close(); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  HANDLE get() const { return m_handle; }
  bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }
  bool Close() {
    if (m_handle == INVALID_HANDLE_VALUE) return true;
    const bool ok = ::CloseHandle(m_handle) != 0;
    m_handle = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE m_handle;
};

int LastErrno() { return ErrnoFromWindowsError(::GetLastError()); }

// NUL, CON, COM1 and the like: their full path is "\\.\<name>" wherever they are named.
// Checked before opening, since wine opens NUL as an empty disk file.
bool NamesDevice(const std::wstring& path) {
  wchar_t full[MAX_PATH + 1];
  const DWORD length = ::GetFullPathNameW(path.c_str(), MAX_PATH + 1, full, nullptr);
  return length > 4 && length <= MAX_PATH && std::wstring_view(full, 4) == L"\\\\.\\";
}

bool IsDirectory(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A failed open of path: a folder under that name says EISDIR, as on POSIX.
int OpenErrno(const std::wstring& path) {
  const int error = LastErrno();
  return error == EACCES && IsDirectory(path) ? EISDIR : error;
}

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk =
        static_cast<DWORD>(std::min<size_t>(bytes.size(), std::numeric_limits<DWORD>::max() / 2));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr)) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// A name beside path that nothing has yet: path + "." + a number.
std::wstring UniqueNameBeside(const std::wstring& path) {
  static std::atomic<unsigned> counter{0};
  wchar_t suffix[64];
  ::swprintf(suffix, sizeof suffix / sizeof suffix[0], L".%lx%x%llx.tmp", ::GetCurrentProcessId(),
             counter++, static_cast<unsigned long long>(::GetTickCount64()));
  return path + suffix;
}

// A security descriptor that lets only the current user in, with nothing inherited from
// the parent folder.
struct PrivateSecurity {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PrivateSecurity() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    auto buffer = std::make_unique<char[]>(size);
    LPWSTR sid = nullptr;
    if (::GetTokenInformation(token, TokenUser, buffer.get(), size, &size) &&
        ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid, &sid)) {
      // Protected DACL, one entry: full access for this user, inherited by what is inside.
      const std::wstring sddl = std::wstring(L"D:P(A;OICI;FA;;;") + sid + L")";
      ::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                             &descriptor, nullptr);
      ::LocalFree(sid);
    }
    ::CloseHandle(token);
  }
  ~PrivateSecurity() {
    if (descriptor != nullptr) ::LocalFree(descriptor);
  }
  PrivateSecurity(const PrivateSecurity&) = delete;
  PrivateSecurity& operator=(const PrivateSecurity&) = delete;
};

bool RemoveTree(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    ::SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return ::DeleteFileW(path.c_str()) != 0;
  // A link or junction goes itself; what it points to stays.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    WIN32_FIND_DATAW entry;
    const HANDLE find = ::FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..") RemoveTree(path + L"\\" + name);
      } while (::FindNextFileW(find, &entry));
      ::FindClose(find);
    }
  }
  return ::RemoveDirectoryW(path.c_str()) != 0;
}

}  // namespace

bool WriteWholeFile(const std::string& path, std::string_view bytes, int* error) {
  int failure = 0;
  if (path.empty()) {
    failure = ENOENT;
  } else {
    const std::wstring wide = Utf8ToWide(path);
    File file(::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
      failure = OpenErrno(wide);
    } else {
      if (!WriteAll(file.get(), bytes)) failure = LastErrno();
      if (!file.Close() && failure == 0) failure = LastErrno();
    }
  }
  if (error != nullptr) *error = failure;
  return failure == 0;
}

std::optional<int> WriteFileAtomically(const std::string& path, std::string_view bytes) {
  if (path.empty()) return ENOENT;
  const std::wstring target = Utf8ToWide(path);
  std::wstring temp;
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    temp = UniqueNameBeside(target);
    handle = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (handle == INVALID_HANDLE_VALUE) return LastErrno();
  File file(handle);
  int error = 0;
  if (!WriteAll(file.get(), bytes) || !::FlushFileBuffers(file.get())) error = LastErrno();
  if (!file.Close() && error == 0) error = LastErrno();
  // One rename within the folder: readers see the old file or the new one, never a part.
  if (error == 0 && !::MoveFileExW(temp.c_str(), target.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = OpenErrno(target);
  }
  if (error != 0) {
    ::DeleteFileW(temp.c_str());
    return error;
  }
  return std::nullopt;
}

FileContent ReadRegularFile(const std::string& path, size_t max_bytes) {
  FileContent content;
  auto fail = [&content](ReadFailure failure, int error = 0) {
    content.bytes.clear();
    content.failure = failure;
    content.error = error;
    return content;
  };
  auto system_error = [&fail](int error) {
    return fail(error == ENOENT ? ReadFailure::kMissing : ReadFailure::kSystemError, error);
  };
  if (path.empty()) return fail(ReadFailure::kMissing, ENOENT);
  const std::wstring wide = Utf8ToWide(path);
  if (IsDirectory(wide) || NamesDevice(wide)) return fail(ReadFailure::kNotRegularFile);
  // Others may read meanwhile, but not write.
  File file(::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    const int error = LastErrno();
    // Device names (NUL, CON, COM1) open without a file behind them.
    return error == EACCES && IsDirectory(wide) ? fail(ReadFailure::kNotRegularFile)
                                                : system_error(error);
  }
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) return fail(ReadFailure::kNotRegularFile);
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.get(), &size)) return system_error(LastErrno());
  if (static_cast<uint64_t>(size.QuadPart) > max_bytes) return fail(ReadFailure::kTooLarge);
  content.bytes.reserve(static_cast<size_t>(size.QuadPart));
  char buffer[65536];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr)) {
      return fail(ReadFailure::kSystemError, LastErrno());
    }
    if (n == 0) break;
    // The file may grow while it is read.
    if (n > max_bytes - content.bytes.size()) return fail(ReadFailure::kTooLarge);
    content.bytes.append(buffer, n);
  }
  return content;
}

std::string ReadWholeFile(const std::string& path) {
  return ReadRegularFile(path, std::numeric_limits<size_t>::max()).bytes;
}

bool DeleteWholeFile(const std::string& path) {
  return !path.empty() && ::DeleteFileW(Utf8ToWide(path).c_str()) != 0;
}

bool PathExists(const std::string& path) {
  return !path.empty() && ::GetFileAttributesW(Utf8ToWide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string SystemTempDirectory() {
  // GetTempPathW: TMP, else TEMP, else USERPROFILE, else the Windows folder.
  wchar_t buffer[MAX_PATH + 2];
  const DWORD length = ::GetTempPathW(MAX_PATH + 2, buffer);
  if (length == 0 || length > MAX_PATH + 1) return {};
  std::wstring directory(buffer, length);
  while (directory.size() > 3 && (directory.back() == L'\\' || directory.back() == L'/')) {
    directory.pop_back();
  }
  return WideToUtf8(directory);
}

std::optional<std::string> MakePrivateDirectory(const std::string& parent) {
  std::wstring prefix = Utf8ToWide(parent);
  if (prefix.empty() || (prefix.back() != L'\\' && prefix.back() != L'/')) prefix += L'\\';
  prefix += L"quillon";
  // Should the access list not be made, the folder inherits that of the user's own
  // temporary folder, which other users cannot enter either.
  PrivateSecurity security;
  SECURITY_ATTRIBUTES attributes{sizeof attributes, security.descriptor, FALSE};
  // A name someone else took first is skipped: creating fails when it exists.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring candidate = UniqueNameBeside(prefix);
    if (::CreateDirectoryW(candidate.c_str(),
                           security.descriptor != nullptr ? &attributes : nullptr)) {
      return WideToUtf8(candidate);
    }
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return std::nullopt;
  }
  return std::nullopt;
}

bool RemoveDirectoryTree(const std::string& path) {
  if (path.empty()) return false;
  const std::wstring wide = Utf8ToWide(path);
  RemoveTree(wide);
  return ::GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES;
}

}  // namespace quillon
