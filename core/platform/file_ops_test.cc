/*
 * Tests the POSIX file operations: whole-file writes, reads and deletes, the errno a failed write
 * reports, atomic replacement, reads that refuse FIFOs, devices and oversized files, and private
 * directories. Where a test relies on permission bits it holds ScopedFileModesApply, then uses
 * chmod to deny access to a file or folder. Each test works inside its own ScopedTempDir.
 */
#include "platform/file_ops.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/file_permissions.h"
#include "testsupport/scoped_temp_dir.h"

namespace quillon {
namespace {

TEST(FileOpsTest, WriteReadDelete) {
  ScopedTempDir dir;
  const std::string path = dir.File("a.bin");
  // Built with an explicit length because of the leading NUL; the CR LF must come back byte for
  // byte.
  const std::string bytes("\x00\x01\xFF\r\n", 5);
  ASSERT_TRUE(WriteWholeFile(path, bytes));
  EXPECT_EQ(ReadWholeFile(path), bytes);
  ASSERT_TRUE(WriteWholeFile(path, "x"));  // truncates
  EXPECT_EQ(ReadWholeFile(path), "x");
  ASSERT_TRUE(WriteWholeFile(path, ""));
  // An empty write still leaves a file that exists and is empty.
  EXPECT_TRUE(PathExists(path));
  EXPECT_EQ(ReadWholeFile(path), "");
  EXPECT_TRUE(DeleteWholeFile(path));
  EXPECT_FALSE(DeleteWholeFile(path));
  EXPECT_FALSE(PathExists(path));
  EXPECT_EQ(ReadWholeFile(path), "");
}

TEST(FileOpsTest, EmptyAndBadPaths) {
  ScopedTempDir dir;
  EXPECT_FALSE(WriteWholeFile("", "x"));
  EXPECT_EQ(ReadWholeFile(""), "");
  EXPECT_FALSE(DeleteWholeFile(""));
  EXPECT_FALSE(WriteWholeFile(dir.File("missing/a.bin"), "x"));
  EXPECT_EQ(ReadWholeFile(dir.path()), "");  // a directory reads as no bytes
}

TEST(FileOpsTest, FailedWritesGiveTheirCause) {
  ScopedTempDir dir;
  struct Case {
    std::string path;
    int error;
  };
  // /dev/full opens fine and fails on the write, as a full disk does.
  for (const Case& c : {Case{"", ENOENT}, Case{dir.File("missing/a.bin"), ENOENT},
                        Case{dir.path(), EISDIR}, Case{"/dev/full", ENOSPC}}) {
    // Starting at -1 shows that the call set the error; a successful write must set it to 0, as
    // the last check shows.
    int error = -1;
    EXPECT_FALSE(WriteWholeFile(c.path, "x", &error)) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
  }
  int error = -1;
  EXPECT_TRUE(WriteWholeFile(dir.File("a.bin"), "x", &error));
  EXPECT_EQ(error, 0);
}

TEST(FileOpsTest, AtomicWriteReplacesOrKeepsOldFile) {
  ScopedTempDir dir;
  const std::string path = dir.File("data.dsn");
  ASSERT_EQ(WriteFileAtomically(path, "old"), std::nullopt);
  ASSERT_EQ(WriteFileAtomically(path, "new"), std::nullopt);
  EXPECT_EQ(ReadWholeFile(path), "new");
  {
    ScopedFileModesApply modes;  // folder permissions stop root too
    ASSERT_TRUE(modes.ok());
    // Mode 0500 keeps the folder readable but forbids creating files in it. The new content
    // therefore has nowhere to go, and the old file stays as it was.
    ASSERT_EQ(chmod(dir.path().c_str(), 0500), 0);
    EXPECT_EQ(WriteFileAtomically(path, "lost"), EACCES);
    EXPECT_EQ(ReadWholeFile(path), "new");
    // Restores write access so that the temporary folder can be removed afterwards.
    chmod(dir.path().c_str(), 0700);
  }
  // Only failure is checked here, not which errno it gives.
  EXPECT_NE(WriteFileAtomically(dir.File("no/such/dir"), "x"), std::nullopt);
}

TEST(FileOpsTest, ReadRegularFileRefusesWhatCouldBlockOrNeverEnd) {
  ScopedTempDir dir;
  ScopedFileModesApply modes;  // mode 000 stops root too
  ASSERT_TRUE(modes.ok());
  ASSERT_TRUE(WriteWholeFile(dir.File("four"), "1234"));
  ASSERT_TRUE(WriteWholeFile(dir.File("five"), "12345"));
  ASSERT_TRUE(WriteWholeFile(dir.File("locked"), "x"));
  // Mode 0 makes the open fail with EACCES, which is reported as a system error.
  ASSERT_EQ(chmod(dir.File("locked").c_str(), 0), 0);
  // Opening a FIFO for reading would block until a writer came, and reading a link to /dev/zero
  // would never end.
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", dir.File("zero").c_str()), 0);
  ASSERT_EQ(symlink("four", dir.File("link").c_str()), 0);
  struct Case {
    std::string name;
    std::string bytes;
    ReadFailure failure;
    int error;
  };
  const Case cases[] = {
      {"four", "1234", ReadFailure::kNone, 0},
      {"link", "1234", ReadFailure::kNone, 0},  // a link to a regular file is followed
      {"five", "", ReadFailure::kTooLarge, 0},
      {"missing", "", ReadFailure::kMissing, ENOENT},
      {"four/below", "", ReadFailure::kMissing, ENOTDIR},
      {"locked", "", ReadFailure::kSystemError, EACCES},
      {"fifo", "", ReadFailure::kNotRegularFile, 0},
      {"zero", "", ReadFailure::kNotRegularFile, 0},
      {"", "", ReadFailure::kNotRegularFile, 0},  // the folder itself
  };
  for (const Case& c : cases) {
    // The limit is 4 again. The link case shows that symlinks are followed before the type check,
    // which is why zero counts as a device.
    const FileContent content = ReadRegularFile(dir.File(c.name), 4);
    EXPECT_EQ(content.bytes, c.bytes) << c.name;
    EXPECT_EQ(content.failure, c.failure) << c.name;
    EXPECT_EQ(content.error, c.error) << c.name;
  }
  // An empty path reads as missing, not as the folder.
  EXPECT_EQ(ReadRegularFile("", 4).failure, ReadFailure::kMissing);
  // ReadWholeFile also returns empty for these instead of blocking or reading without end.
  EXPECT_EQ(ReadWholeFile(dir.File("fifo")), "");
  EXPECT_EQ(ReadWholeFile(dir.File("zero")), "");
}

TEST(FileOpsTest, PrivateDirectory) {
  ScopedTempDir parent;
  auto dir = MakePrivateDirectory(parent.path());
  ASSERT_TRUE(dir.has_value());
  struct stat st {};
  ASSERT_EQ(stat(dir->c_str(), &st), 0);
  // Only the permission bits are compared: read, write and search for the owner, nothing for
  // anyone else.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_TRUE(WriteWholeFile(*dir + "/left.tmp", "x"));
  EXPECT_TRUE(RemoveDirectoryTree(*dir));
  EXPECT_FALSE(PathExists(*dir));
  EXPECT_EQ(MakePrivateDirectory(parent.File("missing")), std::nullopt);
}

}  // namespace
}  // namespace quillon
