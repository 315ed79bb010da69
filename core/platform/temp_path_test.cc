/*
 * Tests the POSIX temporary path reserver: the name form, the count added per reservation,
 * wraparound, skipping of taken names, the two-path pair, and the private directory's mode and
 * removal. Never treats every name as free, so in those cases the numbers depend only on tick and
 * count.
 */
#include "platform/temp_path.h"

#include <sys/stat.h>

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/file_ops.h"
#include "testsupport/scoped_temp_dir.h"

namespace quillon {
namespace {

bool Never(const std::string&) { return false; }

TEST(TempPathTest, FormIsDirectoryHexNumberAndTmp) {
  TempPathReserver reserver;
  EXPECT_EQ(reserver.Reserve("/d", 0x1A2B3C4Du, Never), "/d/1a2b3c4d.tmp");
  // The counter adds one per earlier reservation.
  EXPECT_EQ(reserver.Reserve("/d/", 0x1A2B3C4Du, Never), "/d/1a2b3c4e.tmp");
  // Tick 0 plus a count of 2 gives 2.tmp.
  EXPECT_EQ(reserver.Reserve("/d", 0, Never), "/d/2.tmp");
  EXPECT_EQ(reserver.Count(), 3u);
}

TEST(TempPathTest, EmptyDirectoryGivesBareName) {
  TempPathReserver reserver;
  EXPECT_EQ(reserver.Reserve("", 0xFFu, Never), "ff.tmp");
}

TEST(TempPathTest, NumberWrapsAroundAt32Bits) {
  TempPathReserver reserver;
  reserver.Reserve("", 0, Never);
  // Tick 0xFFFFFFFF plus a count of 1 wraps to 0.
  EXPECT_EQ(reserver.Reserve("", 0xFFFFFFFFu, Never), "0.tmp");
}

TEST(TempPathTest, TakenNamesAreSkippedAndNothingIsCreated) {
  ScopedTempDir dir;
  ASSERT_TRUE(WriteWholeFile(dir.File("abc.tmp"), "taken"));
  ASSERT_EQ(mkdir(dir.File("abd.tmp").c_str(), 0700), 0);  // a directory counts as taken too
  TempPathReserver reserver;
  const std::string path =
      reserver.Reserve(dir.path(), 0xABCu, [](const std::string& p) { return PathExists(p); });
  // abc.tmp is a file and abd.tmp a folder, both taken, so the search from 0xABC ends at abe.tmp.
  EXPECT_EQ(path, dir.File("abe.tmp"));
  EXPECT_FALSE(PathExists(path));
}

TEST(TempPathTest, PairDiffersWhenTheFirstNameWasSkippedInTheSameMillisecond) {
  TempPathReserver reserver;
  const auto taken = [](const std::string& p) { return p == "/d/10.tmp"; };
  // For the source, tick 0x10 plus count 0 gives 10.tmp, which is taken, so it becomes 11.tmp. For
  // the binary, 0x10 plus count 1 also gives 11.tmp, which is the source path, so it becomes
  // 12.tmp.
  const TempPaths paths = ReservePair("/d", reserver, 0x10, 0x10, taken);
  EXPECT_EQ(paths.source_path, "/d/11.tmp");
  EXPECT_EQ(paths.binary_path, "/d/12.tmp");
}

TEST(TempPathTest, PairWithoutCollisionIsConsecutive) {
  TempPathReserver reserver;
  // With nothing taken, the count alone keeps the pair apart.
  const TempPaths paths = ReservePair("/d", reserver, 0x10, 0x10, Never);
  EXPECT_EQ(paths.source_path, "/d/10.tmp");
  EXPECT_EQ(paths.binary_path, "/d/11.tmp");
}

TEST(TempPathTest, PrivateDirectoryHoldsTwoUnusedPathsAndIsRemovedOnRelease) {
  ScopedTempDir parent;
  TempPathReserver reserver;
  TempPaths paths = ReserveTempPaths(parent.path(), reserver);
  ASSERT_FALSE(paths.directory.empty());
  EXPECT_EQ(paths.directory.rfind(parent.path() + "/", 0), 0u);
  struct stat info {};
  ASSERT_EQ(stat(paths.directory.c_str(), &info), 0);
  // The private directory is open to its owner only.
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  EXPECT_NE(paths.source_path, paths.binary_path);
  for (const std::string& path : {paths.source_path, paths.binary_path}) {
    EXPECT_EQ(path.rfind(paths.directory + "/", 0), 0u) << path;
    EXPECT_EQ(path.substr(path.size() - 4), ".tmp");
    EXPECT_FALSE(PathExists(path)) << path;
  }

  const std::string directory = paths.directory;
  // A file left inside must not stop the directory's removal.
  ASSERT_TRUE(WriteWholeFile(paths.source_path, "left over"));
  ReleaseTempPaths(paths);
  EXPECT_FALSE(PathExists(directory));
  EXPECT_TRUE(paths.source_path.empty());
}

TEST(TempPathTest, NoPrivateDirectoryLeavesThePathsEmpty) {
  ScopedTempDir parent;
  TempPathReserver reserver;
  // A parent that is missing two levels down cannot hold a new directory.
  const TempPaths paths = ReserveTempPaths(parent.File("missing/deeper"), reserver);
  EXPECT_TRUE(paths.directory.empty());
  EXPECT_TRUE(paths.source_path.empty());
  EXPECT_TRUE(paths.binary_path.empty());
}

}  // namespace
}  // namespace quillon
