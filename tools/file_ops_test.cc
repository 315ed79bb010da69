/*
 * Checks the whole-file helpers: writing, reading back and deleting, how empty and unusable paths
 * fail, that an atomic write either replaces the file or leaves the old contents, and that a
 * private directory is made owner-only and can be removed with what it holds.
 */
#include "tools/file_ops.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "testsupport/scoped_temp_dir.h"

namespace quillon {
namespace {

TEST(FileOpsTest, WriteReadDelete) {
  ScopedTempDir dir;
  const std::string path = dir.File("a.bin");
  // A NUL, a 0xFF byte and a CR LF pair: the round trip must keep every byte, so nothing may stop
  // at a NUL or change line ends.
  const std::string bytes("\x00\x01\xFF\r\n", 5);
  ASSERT_TRUE(WriteWholeFile(path, bytes));
  EXPECT_EQ(ReadWholeFile(path), bytes);
  ASSERT_TRUE(WriteWholeFile(path, "x"));  // truncates
  EXPECT_EQ(ReadWholeFile(path), "x");
  // Writing no bytes still leaves a file in place, so an empty file is told from a missing one
  // only by PathExists.
  ASSERT_TRUE(WriteWholeFile(path, ""));
  EXPECT_TRUE(PathExists(path));
  EXPECT_EQ(ReadWholeFile(path), "");
  EXPECT_TRUE(DeleteWholeFile(path));
  // The second delete fails because the file is already gone.
  EXPECT_FALSE(DeleteWholeFile(path));
  EXPECT_FALSE(PathExists(path));
  // A missing file reads as no bytes, the same as an empty one.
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

TEST(FileOpsTest, AtomicWriteReplacesOrKeepsOldFile) {
  ScopedTempDir dir;
  const std::string path = dir.File("data.dsn");
  ASSERT_EQ(WriteFileAtomically(path, "old"), std::nullopt);
  ASSERT_EQ(WriteFileAtomically(path, "new"), std::nullopt);
  EXPECT_EQ(ReadWholeFile(path), "new");
  // With the directory at 0500 no new entry can be made in it, so the write must fail and the
  // earlier contents must survive; write permission is given back before the directory is cleaned
  // up.
  if (geteuid() != 0) {  // root ignores directory permissions
    ASSERT_EQ(chmod(dir.path().c_str(), 0500), 0);
    EXPECT_NE(WriteFileAtomically(path, "lost"), std::nullopt);
    EXPECT_EQ(ReadWholeFile(path), "new");
    chmod(dir.path().c_str(), 0700);
  }
  EXPECT_NE(WriteFileAtomically(dir.File("no/such/dir"), "x"), std::nullopt);
}

TEST(FileOpsTest, PrivateDirectory) {
  ScopedTempDir parent;
  auto dir = MakePrivateDirectory(parent.path());
  ASSERT_TRUE(dir.has_value());
  struct stat st {};
  ASSERT_EQ(stat(dir->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A file left inside shows that RemoveDirectoryTree removes contents, not only an empty
  // directory.
  ASSERT_TRUE(WriteWholeFile(*dir + "/left.tmp", "x"));
  EXPECT_TRUE(RemoveDirectoryTree(*dir));
  EXPECT_FALSE(PathExists(*dir));
  EXPECT_EQ(MakePrivateDirectory(parent.File("missing")), std::nullopt);
}

}  // namespace
}  // namespace quillon
