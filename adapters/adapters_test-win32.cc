// The two tool adapters with the real nasm.exe and ndisasm.exe beside them, started by the
// runner as Quillon starts them.

#include <windows.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "platform/file_ops.h"
#include "platform/program_folder.h"
#include "platform/temp_path.h"
#include "platform/windows_text-win32.h"
#include "testsupport/scoped_env.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/unusual_temp-win32.h"
#include "tools/console_runner.h"

namespace quillon {
namespace {

ConsoleToolResult RunTool(std::vector<std::string> arguments, const std::string& own_folder,
                          std::chrono::milliseconds time_limit = kToolTimeLimit) {
  ConsoleToolOptions options;
  options.own_folder = own_folder;
  options.time_limit = time_limit;
  return RunConsoleTool(arguments, options);
}

struct AssembleResult {
  ConsoleToolResult run;
  bool has_output = false;
  std::string bytes;
  std::string listing;
  std::string source_path;
};

// Assembles source in a private folder below the system's temporary folder and
// disassembles what came out, as the commands do.
AssembleResult AssembleAndList(const std::string& source,
                               std::chrono::milliseconds time_limit = kToolTimeLimit) {
  TempPaths paths = ReserveTempPaths(SystemTempDirectory());
  AssembleResult result;
  EXPECT_FALSE(paths.directory.empty());
  EXPECT_TRUE(WriteWholeFile(paths.source_path, "bits 32\r\n" + source));
  result.run =
      RunTool({"eax_asm", paths.source_path, "-o", paths.binary_path}, ProgramFolder(), time_limit);
  result.source_path = paths.source_path;
  result.has_output = PathExists(paths.binary_path);
  result.bytes = ReadWholeFile(paths.binary_path);
  if (result.has_output) {
    result.listing =
        RunTool({"ecx_asm", "-b", "32", paths.binary_path}, ProgramFolder()).standard_output;
  }
  ReleaseTempPaths(paths);
  return result;
}

TEST(AdaptersWin32Test, AssembleAndDisassembleUnderUnusualFolderNames) {
  // Chinese characters fit the system code page that nasm reads its arguments in; the
  // emoji does not, and reaches nasm by the folder's short name.
  for (const char* below : {"", "\\\xF0\x9F\x98\x80 folder"}) {
    SCOPED_TRACE(below);
    ScopedUnusualTemp temp;
    const std::string folder = temp.path() + below;
    if (*below != '\0') {
      ASSERT_TRUE(::CreateDirectoryW(Utf8ToWide(folder).c_str(), nullptr));
    }
    ScopedEnv tmp("TMP", folder);
    const AssembleResult result =
        AssembleAndList("mov eax, 1 ; \xE6\xB3\xA8\xE9\x87\x8A\r\nret\r\n");
    EXPECT_TRUE(result.run.Succeeded()) << result.run.standard_error;
    EXPECT_EQ(result.bytes, std::string("\xB8\x01\x00\x00\x00\xC3", 6));
    EXPECT_EQ(result.listing,
              "00000000  B801000000        mov eax,0x1\r\n"
              "00000005  C3                ret\r\n");
  }
}

TEST(AdaptersWin32Test, AnInstructionLongerThanEightBytesIsOneLine) {
  const AssembleResult result = AssembleAndList("mov dword [eax+0x10000], 0x10000\r\nret\r\n");
  EXPECT_TRUE(result.run.Succeeded()) << result.run.standard_error;
  EXPECT_EQ(result.listing,
            "00000000  C7800000010000000100  mov dword [eax+0x10000],0x10000\r\n"
            "0000000A  C3                ret\r\n");
}

TEST(AdaptersWin32Test, ARejectedSourceLeavesNoOutputAndSaysWhereWithTheCallersPath) {
  ScopedUnusualTemp temp;
  const AssembleResult result = AssembleAndList("mov eax, 1\r\nmov eax,\r\n");
  EXPECT_TRUE(result.run.exited);
  EXPECT_NE(result.run.exit_status, 0);
  EXPECT_FALSE(result.has_output);
  EXPECT_EQ(result.run.standard_error.rfind(result.source_path + ":3: error:", 0), 0u)
      << result.run.standard_error;
}

TEST(AdaptersWin32Test, AnOutputPastTheBoundIsStoppedAndRemoved) {
  // nasm under wine takes seconds to write up to the bound on a busy machine; the time
  // limit is not what this is about.
  const AssembleResult result =
      AssembleAndList("db 1\r\nresb 0x7ffffff0\r\ndb 2\r\n", std::chrono::seconds(60));
  EXPECT_FALSE(result.run.Succeeded());
  EXPECT_FALSE(result.run.timed_out);
  EXPECT_FALSE(result.has_output);
  EXPECT_NE(result.run.standard_error.find("grew past"), std::string::npos)
      << result.run.standard_error;
}

TEST(AdaptersWin32Test, AMissingToolIsNamed) {
  ScopedTempDir dir;
  for (const char* adapter : {"eax_asm.exe", "ecx_asm.exe"}) {
    ASSERT_TRUE(::CopyFileW(Utf8ToWide(ProgramFolder() + "\\" + adapter).c_str(),
                            Utf8ToWide(dir.File(adapter)).c_str(), FALSE));
  }
  ScopedEnv path("PATH", dir.path());
  const struct {
    const char* adapter;
    const char* tool;
  } cases[] = {{"eax_asm", "nasm.exe"}, {"ecx_asm", "ndisasm.exe"}};
  for (const auto& c : cases) {
    const ConsoleToolResult result = RunTool({c.adapter, "x"}, dir.path());
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_status, 127) << c.adapter;
    EXPECT_NE(result.standard_error.find(c.tool), std::string::npos) << result.standard_error;
  }
}

}  // namespace
}  // namespace quillon
