/*
 * Checks the Windows side of temp paths and of the program folder. The tests cover backslash
 * separators, a reserved pair inside a private folder under an unusual temp path, the tick count
 * against GetTickCount, and ProgramFolder against the module file name. Never is the existence
 * test that treats every name as free.
 */
#include "platform/temp_path.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "platform/file_ops.h"
#include "platform/program_folder.h"
#include "platform/tick_count.h"
#include "platform/windows_text-win32.h"
#include "testsupport/unusual_temp-win32.h"

namespace quillon {
namespace {

bool Never(const std::string&) { return false; }

TEST(TempPathWin32Test, FormUsesBackslashes) {
  TempPathReserver reserver;
  EXPECT_EQ(reserver.Reserve("C:\\Temp", 0x1A2B3C4Du, Never), "C:\\Temp\\1a2b3c4d.tmp");
  // The trailing backslash is not doubled, and this name is one higher because the count is now 1.
  EXPECT_EQ(reserver.Reserve("C:\\Temp\\", 0x1A2B3C4Du, Never), "C:\\Temp\\1a2b3c4e.tmp");
}

TEST(TempPathWin32Test, PairInAPrivateFolderUnderSpacesAndChineseCharacters) {
  ScopedUnusualTemp temp;
  TempPathReserver reserver;
  TempPaths paths = ReserveTempPaths(SystemTempDirectory(), reserver);
  ASSERT_FALSE(paths.directory.empty());
  EXPECT_EQ(paths.directory.rfind(temp.path() + "\\", 0), 0u) << paths.directory;
  EXPECT_NE(paths.source_path, paths.binary_path);
  for (const std::string& path : {paths.source_path, paths.binary_path}) {
    EXPECT_EQ(path.rfind(paths.directory + "\\", 0), 0u) << path;
    EXPECT_EQ(path.substr(path.size() - 4), ".tmp");
    // Reserving created nothing; writing each path then puts files into the folder that the
    // release must remove.
    EXPECT_FALSE(PathExists(path));
    ASSERT_TRUE(WriteWholeFile(path, "x"));
  }
  const std::string directory = paths.directory;
  ReleaseTempPaths(paths);
  EXPECT_FALSE(PathExists(directory));
  EXPECT_TRUE(paths.source_path.empty());
}

TEST(TempPathWin32Test, TickCountIsTheSystemsMillisecondCount) {
  const uint32_t before = ::GetTickCount();
  const uint32_t tick = TickCount();
  // Unsigned subtraction keeps the difference right even if the count wraps between the two reads.
  EXPECT_LE(tick - before, 1000u);  // modulo 2^32, as the system's own count
}

TEST(ProgramFolderWin32Test, IsTheFolderOfThisExecutable) {
  wchar_t path[MAX_PATH];
  const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  const std::string exe = WideToUtf8(std::wstring(path, n));
  // The expected folder is everything before the last backslash of the module file name.
  EXPECT_EQ(ProgramFolder(), exe.substr(0, exe.rfind('\\')));
  EXPECT_TRUE(PathExists(ProgramFolder() + "\\runner_test_helper.exe"));
}

}  // namespace
}  // namespace quillon
