/*
 * Tests the Windows file operations against three things: paths a narrow code page could not name,
 * files that another handle holds with no sharing, and folder access lists. ExclusiveOpen plays
 * another program holding a file, so writes, atomic replacement and reads on that file fail with
 * EACCES. ReadAccessList reads a folder's access list so a test can check that
 * MakePrivateDirectory lets in only the current user. Most tests work inside a ScopedTempDir, some
 * under ScopedUnusualTemp, and each removes its folders when it ends.
 */
#include "platform/file_ops.h"

#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>
#include <sddl.h>

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/windows_text-win32.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/unusual_temp-win32.h"

namespace quillon {
namespace {

// Holds a file open the way another program might: with no sharing at all.
class ExclusiveOpen {
 public:
  // Share mode 0 makes every other open of the file fail with a sharing violation while this
  // handle lives. The tests expect EACCES then, the errno that ErrnoFromWindowsError gives a
  // sharing violation. ok() reports whether this open itself succeeded.
  explicit ExclusiveOpen(const std::string& path)
      : m_handle(::CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~ExclusiveOpen() {
    if (m_handle != INVALID_HANDLE_VALUE) ::CloseHandle(m_handle);
  }
  bool ok() const { return m_handle != INVALID_HANDLE_VALUE; }

 private:
  HANDLE m_handle;
};

TEST(FileOpsWin32Test, WholeFilesUnderAFolderWithSpacesAndChineseCharacters) {
  ScopedUnusualTemp temp;
  ScopedTempDir dir;  // made inside the unusual folder
  // rfind with position 0 matches only at the start, so this checks that dir's path begins with
  // the unusual folder's path.
  ASSERT_EQ(dir.path().rfind(temp.path(), 0), 0u) << dir.path();
  const std::string path = dir.File("\xE6\x96\xB9\xE6\xA1\x88 data.dsn");  // 方案 data.dsn
  // Built with an explicit length because the bytes start with a NUL. Reading the same six bytes
  // back shows that no CR LF is added or removed.
  const std::string bytes("\x00\x01\xFF\r\n\n", 6);  // no line-end translation
  ASSERT_TRUE(WriteWholeFile(path, bytes));
  EXPECT_EQ(ReadWholeFile(path), bytes);
  ASSERT_TRUE(WriteWholeFile(path, "x"));  // truncates
  EXPECT_EQ(ReadWholeFile(path), "x");
  ASSERT_EQ(WriteFileAtomically(path, "new"), std::nullopt);
  EXPECT_EQ(ReadWholeFile(path), "new");
  EXPECT_EQ(DirectoryEntries(dir.path()),
            std::vector<std::string>{"\xE6\x96\xB9\xE6\xA1\x88 data.dsn"});
  EXPECT_TRUE(DeleteWholeFile(path));
  // A second delete finds nothing and reports false, and the missing file then reads as empty.
  EXPECT_FALSE(DeleteWholeFile(path));
  EXPECT_FALSE(PathExists(path));
  EXPECT_EQ(ReadWholeFile(path), "");
}

TEST(FileOpsWin32Test, FailedWritesGiveTheirCause) {
  ScopedTempDir dir;
  struct Case {
    std::string path;
    int error;
  };
  for (const Case& c :
       {Case{"", ENOENT}, Case{dir.File("missing\\a.bin"), ENOENT}, Case{dir.path(), EISDIR}}) {
    // Starting at -1 shows whether the failed write set the error at all.
    int error = -1;
    EXPECT_FALSE(WriteWholeFile(c.path, "x", &error)) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
  }
  ASSERT_TRUE(WriteWholeFile(dir.File("busy"), "x"));
  ExclusiveOpen busy(dir.File("busy"));
  ASSERT_TRUE(busy.ok());
  int error = -1;
  // With the file held unshared, this write fails and the sharing violation comes back as EACCES.
  EXPECT_FALSE(WriteWholeFile(dir.File("busy"), "y", &error));
  EXPECT_EQ(error, EACCES);
}

TEST(FileOpsWin32Test, AtomicWriteKeepsTheOldFileWhenItCannotReplaceIt) {
  ScopedTempDir dir;
  const std::string path = dir.File("data.dsn");
  ASSERT_EQ(WriteFileAtomically(path, "old"), std::nullopt);
  {
    ExclusiveOpen busy(path);  // a file in use cannot be replaced
    ASSERT_TRUE(busy.ok());
    // The refused replacement returns its errno instead of nullopt.
    EXPECT_EQ(WriteFileAtomically(path, "lost"), EACCES);
  }
  EXPECT_EQ(ReadWholeFile(path), "old");
  EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"data.dsn"});  // no leftovers
  // A missing parent folder gives ENOENT here as it does for the plain write.
  EXPECT_EQ(WriteFileAtomically(dir.File("no\\such\\dir"), "x"), ENOENT);
}

TEST(FileOpsWin32Test, ReadRegularFileRefusesWhatIsNoFile) {
  ScopedTempDir dir;
  ASSERT_TRUE(WriteWholeFile(dir.File("four"), "1234"));
  ASSERT_TRUE(WriteWholeFile(dir.File("five"), "12345"));
  ASSERT_TRUE(WriteWholeFile(dir.File("busy"), "x"));
  ExclusiveOpen busy(dir.File("busy"));
  ASSERT_TRUE(busy.ok());
  struct Case {
    std::string path;
    std::string bytes;
    ReadFailure failure;
    int error;
  };
  const Case cases[] = {
      {dir.File("four"), "1234", ReadFailure::kNone, 0},
      {dir.File("five"), "", ReadFailure::kTooLarge, 0},
      {dir.File("missing"), "", ReadFailure::kMissing, ENOENT},
      {dir.File("no\\four"), "", ReadFailure::kMissing, ENOENT},
      {dir.File("busy"), "", ReadFailure::kSystemError, EACCES},
      {dir.path(), "", ReadFailure::kNotRegularFile, 0},
      {"NUL", "", ReadFailure::kNotRegularFile, 0},  // a device, never read
      {"", "", ReadFailure::kMissing, ENOENT},
  };
  for (const Case& c : cases) {
    // With a limit of 4, the four-byte file is read whole, while the five-byte one is refused as
    // too large, with no bytes and error 0. Every refusal that is not a system error carries error
    // 0.
    const FileContent content = ReadRegularFile(c.path, 4);
    EXPECT_EQ(content.bytes, c.bytes) << c.path;
    EXPECT_EQ(content.failure, c.failure) << c.path;
    EXPECT_EQ(content.error, c.error) << c.path;
  }
}

// The access list of path: the user and every entry's user, or nothing when unreadable.
struct AccessList {
  // False when either the access list or the process's user could not be read; the entries stay
  // empty then.
  bool read = false;
  // One flag per entry, in list order: true only for an allow entry whose SID is the current
  // user's.
  std::vector<bool> allows_only_this_user;  // per entry
};

AccessList ReadAccessList(const std::string& path) {
  AccessList list;
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // A folder whose descriptor cannot be read, or one whose access list is null, yields a list that
  // is not read.
  if (::GetNamedSecurityInfoW(Utf8ToWide(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, &acl, nullptr, &descriptor) != ERROR_SUCCESS ||
      acl == nullptr) {
    return list;
  }
  HANDLE token = nullptr;
  char user[256];
  DWORD size = sizeof user;
  if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token) &&
      ::GetTokenInformation(token, TokenUser, user, size, &size)) {
    list.read = true;
    for (DWORD i = 0; i < acl->AceCount; ++i) {
      ACCESS_ALLOWED_ACE* ace = nullptr;
      list.allows_only_this_user.push_back(
          ::GetAce(acl, i, reinterpret_cast<void**>(&ace)) &&
          ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
          ::EqualSid(reinterpret_cast<PSID>(&ace->SidStart),
                     reinterpret_cast<TOKEN_USER*>(user)->User.Sid));
    }
  }
  if (token != nullptr) ::CloseHandle(token);
  ::LocalFree(descriptor);
  return list;
}

TEST(FileOpsWin32Test, PrivateDirectoryIsMadeAndRemovedWithWhatIsInside) {
  ScopedUnusualTemp temp;
  const std::optional<std::string> dir = MakePrivateDirectory(temp.path());
  ASSERT_TRUE(dir.has_value());
  EXPECT_EQ(dir->rfind(temp.path() + "\\", 0), 0u);
  ASSERT_TRUE(WriteWholeFile(*dir + "\\left.tmp", "x"));
  // A subfolder holding a read-only file checks that RemoveDirectoryTree removes nested folders
  // and read-only files too.
  ASSERT_TRUE(::CreateDirectoryW(Utf8ToWide(*dir + "\\sub").c_str(), nullptr));
  ASSERT_TRUE(WriteWholeFile(*dir + "\\sub\\locked", "x"));
  ASSERT_TRUE(
      ::SetFileAttributesW(Utf8ToWide(*dir + "\\sub\\locked").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(RemoveDirectoryTree(*dir));
  EXPECT_FALSE(PathExists(*dir));
  // A parent folder that does not exist gives no directory.
  EXPECT_EQ(MakePrivateDirectory(temp.path() + "\\missing"), std::nullopt);
}

TEST(FileOpsWin32Test, PrivateDirectoryLetsOnlyThisUserIn) {
  ScopedTempDir parent;
  // Whether the file system keeps a folder's access list at all: wine's does not.
  const std::string probe = parent.File("probe");
  PSECURITY_DESCRIPTOR everyone = nullptr;
  ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
      L"D:P(A;;FA;;;WD)", SDDL_REVISION_1, &everyone, nullptr));
  SECURITY_ATTRIBUTES attributes{sizeof attributes, everyone, FALSE};
  ASSERT_TRUE(::CreateDirectoryW(Utf8ToWide(probe).c_str(), &attributes));
  ::LocalFree(everyone);
  const AccessList probe_list = ReadAccessList(probe);
  // The probe is made from an SDDL descriptor with one entry. A file system that reads back
  // anything other than one entry cannot show whether MakePrivateDirectory restricts access, so
  // the test is skipped.
  if (!probe_list.read || probe_list.allows_only_this_user.size() != 1) {
    GTEST_SKIP() << "this file system keeps no access lists";
  }

  const std::optional<std::string> dir = MakePrivateDirectory(parent.path());
  ASSERT_TRUE(dir.has_value());
  const AccessList list = ReadAccessList(*dir);
  ASSERT_TRUE(list.read);
  // An empty list would pass the loop below without checking anything, so at least one entry is
  // required.
  ASSERT_FALSE(list.allows_only_this_user.empty());
  for (size_t i = 0; i < list.allows_only_this_user.size(); ++i) {
    EXPECT_TRUE(list.allows_only_this_user[i]) << "entry " << i;
  }
}

TEST(FileOpsWin32Test, SystemTempDirectoryFollowsTmp) {
  ScopedUnusualTemp temp;
  // While temp lives, SystemTempDirectory must return exactly its folder, with no separator added.
  EXPECT_EQ(SystemTempDirectory(), temp.path());
}

}  // namespace
}  // namespace quillon
