/*
 * Checks that RunDisasm, which decodes a file in several ndisasm runs and stitches their listings,
 * gives exactly what one plain ndisasm run gives after JoinDisasmLines, over random bytes, real
 * programs, long prefix and padding stretches and assembled long instructions. Ours calls
 * RunDisasm in this process with its output and errors in temp files and reads them back; OneRun
 * spawns ndisasm from PATH; ExpectSameAsOneRun compares the two in each mode and adds up the
 * hand-overs from the stats. Other tests put a fake ndisasm first on PATH to check how failures
 * pass through, and check that every run dies with the process group or with whoever started
 * ecx_asm.
 */
#include "adapters/disasm_run.h"

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "adapters/disasm_lines.h"
#include "platform/file_ops.h"
#include "testsupport/process_gone.h"
#include "testsupport/scoped_env.h"
#include "testsupport/scoped_temp_dir.h"
#include "tools/console_runner.h"

// Passed to posix_spawnp so the child sees this process's environment, including any PATH a
// ScopedEnv has set.
extern char** environ;

namespace quillon {
namespace {

// Folder of the running test binary, where ecx_asm is started from below; readlink writes no
// terminator, so its length builds the string, and a failed read gives an empty string.
std::string BinFolder() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  const std::string exe(path, n > 0 ? static_cast<size_t>(n) : 0);
  return exe.substr(0, exe.rfind('/'));
}

// Runs a program found on PATH with its standard output into out_file; returns its status.
int RunToFile(const std::vector<std::string>& args, const std::string& out_file) {
  // Only standard output is redirected; standard error stays this process's.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_file.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp searches PATH, which is how a fake ndisasm placed ahead of /usr/bin is picked up.
  const int error = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // -1 means the spawn itself failed; otherwise this is the raw waitpid status, so 0 means a
  // normal exit with status 0.
  if (error != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

class DisasmRunTest : public testing::Test {
 protected:
  struct Result {
    int status = -1;
    std::string out;
    std::string err;
    DisasmRunStats stats;
  };

  Result Ours(const std::vector<std::string>& args, const DisasmRunOptions& options = {}) {
    Result result;
    const std::string out_path = m_dir.File("ours.out");
    const std::string err_path = m_dir.File("ours.err");
    // O_TRUNC makes each call's files start empty; O_CLOEXEC keeps these descriptors from passing
    // into programs started by exec.
    const int out = ::open(out_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open(err_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    result.status = RunDisasm(args, out, err, options, &result.stats);
    ::close(out);
    ::close(err);
    result.out = ReadWholeFile(out_path);
    result.err = ReadWholeFile(err_path);
    return result;
  }

  // One plain ndisasm run over the file, its lines joined.
  std::string OneRun(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"ndisasm"};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string out_path = m_dir.File("one.out");
    // EXPECT rather than ASSERT, so a failed run still yields whatever output it wrote.
    EXPECT_EQ(RunToFile(argv, out_path), 0);
    return JoinDisasmLines(ReadWholeFile(out_path));
  }

  std::string WriteInput(const std::string& bytes) {
    const std::string path = m_dir.File("input.bin");
    EXPECT_TRUE(WriteWholeFile(path, bytes));
    return path;
  }

  // The decode of bytes in pieces equals one plain run, in every mode given; returns the
  // hand-overs of all the decodes together.
  size_t ExpectSameAsOneRun(const std::string& bytes, const DisasmRunOptions& options,
                            const std::vector<std::string>& modes = {"16", "32", "64"},
                            const std::vector<std::string>& extra = {}) {
    // One input file serves every mode, and a later call overwrites it.
    const std::string file = WriteInput(bytes);
    size_t handovers = 0;
    for (const std::string& mode : modes) {
      std::vector<std::string> args = {"-b", mode};
      args.insert(args.end(), extra.begin(), extra.end());
      args.push_back(file);
      const std::string expected = OneRun(args);
      const Result ours = Ours(args, options);
      EXPECT_EQ(ours.status, 0) << ours.err;
      EXPECT_EQ(ours.err, "");
      handovers += ours.stats.handovers;
      // at is the first differing index; line is the start of the expected line holding it, e.g. a
      // difference at 45 after a newline at 30 gives 31. The prefixes agree up to at, so the same
      // start also cuts out the line in our output.
      if (ours.out != expected) {
        size_t at = 0;
        while (at < ours.out.size() && at < expected.size() && ours.out[at] == expected[at]) ++at;
        const size_t line =
            expected.rfind('\n', at) == std::string::npos ? 0 : expected.rfind('\n', at) + 1;
        ADD_FAILURE() << "mode " << mode << ", " << bytes.size() << " bytes, " << ours.stats.runs
                      << " runs: first difference in the line\n"
                      << expected.substr(line, expected.find('\n', at) - line) << "\nours:\n"
                      << ours.out.substr(line, ours.out.find('\n', at) - line);
        // Stops at the first mode that differs, so later modes are not run.
        return handovers;
      }
    }
    return handovers;
  }

  // Options that split even small inputs into `runs` pieces.
  static DisasmRunOptions Split(size_t runs, uint64_t overlap = 1024) {
    DisasmRunOptions options;
    // With no minimum split size and one-byte pieces, even a one-byte input can be cut into runs.
    options.min_split_bytes = 0;
    options.min_piece_bytes = 1;
    options.runs = runs;
    options.overlap = overlap;
    return options;
  }

  ScopedTempDir m_dir;
};

// Counts the processors this process may run on, falling back to 1; the defaults start one run per
// processor.
size_t Processors() {
  cpu_set_t set;
  return ::sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<size_t>(CPU_COUNT(&set)) : 1;
}

// Same seed, same bytes; each byte is the low eight bits of one 32-bit draw.
std::string RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

TEST_F(DisasmRunTest, RandomBytesOfManySizesMatchOneRun) {
  size_t handovers = 0;
  // Sizes include 0, 1 and either side of 64; the overlap is size / 50, e.g. 20 for 1000 bytes and
  // 0 for anything under 50.
  for (size_t size : {0, 1, 63, 64, 65, 200, 1000, 4099, 30000}) {
    for (size_t runs : {2, 3, 8}) {
      SCOPED_TRACE(testing::Message() << size << " bytes, " << runs << " runs");
      handovers += ExpectSameAsOneRun(RandomBytes(size, static_cast<uint32_t>(size + runs)),
                                      Split(runs, size / 50));
    }
  }
  // A total over 81 decodes (nine sizes, three run counts, three modes).
  EXPECT_GT(handovers, 30u);
}

// As ecx_asm runs it: one run per processor from 64 KiB on, at origin 0 or elsewhere.
TEST_F(DisasmRunTest, LargeRandomInputsMatchOneRunWithTheDefaults) {
  size_t handovers = 0;
  for (size_t size : {size_t{65535}, size_t{65536}, size_t{300007}, size_t{1} << 20}) {
    SCOPED_TRACE(size);
    handovers += ExpectSameAsOneRun(RandomBytes(size, static_cast<uint32_t>(size)), {});
  }
  // A high origin in 16- and 32-bit mode; 4294967000 plus 200000 passes 2^32, so 64-bit addresses
  // cross into a ninth hex digit.
  handovers += ExpectSameAsOneRun(RandomBytes(200000, 7), {}, {"16", "32"}, {"-o", "0xFFF0"});
  handovers += ExpectSameAsOneRun(RandomBytes(200000, 8), {}, {"64"}, {"-o", "4294967000"});
  // With one processor the defaults start one run and hand over nothing.
  if (Processors() >= 2) {
    EXPECT_GE(handovers, 12u);
  }
  const std::string file = WriteInput(RandomBytes(200000, 9));
  const Result result = Ours({"-b", "32", file});
  // A share of at least 16 KiB for each.
  EXPECT_EQ(result.stats.runs, std::min<size_t>(Processors(), 200000 / 16384));
}

// Machine code as compilers write it: programs on this machine, whole stretches of them.
TEST_F(DisasmRunTest, RealProgramsMatchOneRun) {
  const std::string self = ReadWholeFile("/proc/self/exe");
  // The test binary must be over 1 MiB for the first MiB below to be a full one.
  ASSERT_GT(self.size(), size_t{1} << 20);
  size_t handovers = ExpectSameAsOneRun(self.substr(0, size_t{1} << 20), {}, {"64", "32"});
  handovers += ExpectSameAsOneRun(self.substr(self.size() / 3, 400000), Split(5), {"64"});
  for (const char* program : {"/usr/bin/ndisasm", "/bin/sh", "/usr/bin/ls"}) {
    SCOPED_TRACE(program);
    const std::string code = ReadWholeFile(program);
    ASSERT_FALSE(code.empty());
    // substr takes the whole file when it is shorter than 600000 bytes.
    handovers += ExpectSameAsOneRun(code.substr(0, 600000), Split(4, 256), {"64"});
  }
  EXPECT_GE(handovers, 10u);
}

// Long runs of prefixes and padding, in which decodes from different places never fall into
// step, and the places they meet again afterwards.
TEST_F(DisasmRunTest, InputsThatDefeatResynchronisationMatchOneRun) {
  const std::string random = RandomBytes(20000, 1);
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"one-byte nops", std::string(100000, '\x90')},
      {"zero bytes", std::string(100000, '\0')},
      {"int3 padding between code",
       random.substr(0, 5000) + std::string(30000, '\xCC') + random.substr(5000)},
      {"rep prefixes", std::string(70000, '\xF3') + random},
      {"operand size prefixes", random + std::string(50000, '\x66') + random},
      {"prefix runs of every length",
       [&] {
         std::string bytes;
         // Prefix runs of length 1 to 89, odd lengths of F2 and even of 66, each followed by 50
         // random bytes from offset n * 13, at most 1157, inside the 20000.
         for (size_t n = 1; n < 90; ++n) {
           bytes += std::string(n, n % 2 ? '\xF2' : '\x66') + random.substr(n * 13, 50);
         }
         return bytes;
       }()},
      {"multi-byte nops",
       [] {
         std::string bytes;
         // 6000 copies of one nine-byte sequence: 54000 bytes.
         for (int i = 0; i < 6000; ++i) bytes += "\x66\x0F\x1F\x84\x00\x00\x00\x00\x00";
         return bytes;
       }()},
      {"a prefix run at the very end", random + std::string(40, '\xF3')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the output is checked here; these inputs need not give any hand-over.
    for (size_t runs : {2, 5}) ExpectSameAsOneRun(c.bytes, Split(runs, 100));
  }
}

// Instructions of up to fifteen bytes, cut into pieces at every offset into them, and the
// file ending anywhere inside its last instruction.
TEST_F(DisasmRunTest, InstructionsStraddlingCutsAndATruncatedLastOneMatchOneRun) {
  const char* const templates[] = {
      "mov word [eax+0x%x], 0x%x",
      "mov dword [eax+ebx*4+0x%x], 0x%x",
      "bextr eax, [fs:eax+ebx*4+0x%x], 0x%x",
      "xacquire lock add dword [fs:eax+ebx*4+0x%x], 0x%x",
      "add eax, 0x%x\nadd ebx, 0x%x",
      "vpternlogd zmm0, zmm1, [fs:eax+ebx*4+0x%x], 0x%x",
  };
  std::mt19937 random(3);
  std::string source = "bits 32\n";
  for (int i = 0; i < 1500; ++i) {
    char line[128];
    // Each template takes two values: a displacement kept at or above 0x01000000 and an immediate
    // below 255.
    std::snprintf(line, sizeof line, templates[random() % std::size(templates)],
                  static_cast<unsigned>(random() | 0x01000000u),
                  static_cast<unsigned>(random() % 255));
    source += line;
    source += '\n';
  }
  const std::string source_file = m_dir.File("long.asm");
  const std::string code_file = m_dir.File("long.bin");
  ASSERT_TRUE(WriteWholeFile(source_file, source));
  // nasm is found on PATH; its standard output goes to nasm.out, away from the test's own.
  ASSERT_EQ(RunToFile({"nasm", source_file, "-o", code_file}, m_dir.File("nasm.out")), 0);
  const std::string code = ReadWholeFile(code_file);
  ASSERT_GT(code.size(), 15000u);
  size_t handovers = 0;
  // 16 run counts times 5 overlaps, including overlap 0, make 80 decodes, which must give over 200
  // hand-overs together.
  for (size_t runs = 2; runs <= 17; ++runs) {
    for (uint64_t overlap : {0, 1, 7, 14, 33}) {
      SCOPED_TRACE(testing::Message() << runs << " runs, overlap " << overlap);
      handovers += ExpectSameAsOneRun(code, Split(runs, overlap), {"32"});
    }
  }
  EXPECT_GT(handovers, 200u);
  // Removing 1 to 14 bytes leaves the file ending inside an instruction of up to fifteen bytes.
  for (size_t cut = 1; cut < 15; ++cut) {
    SCOPED_TRACE(testing::Message() << "last " << cut << " bytes missing");
    ExpectSameAsOneRun(code.substr(0, code.size() - cut), Split(3), {"32"});
  }
}

TEST_F(DisasmRunTest, AFailingRunFailsTheWholeDecodeWithItsMessageAndStatus) {
  const std::string file = WriteInput(RandomBytes(100000, 2));
  ScopedTempDir fakes;
  // Only the runs that start later in the file fail; the first is a real ndisasm.
  struct Case {
    const char* later_run;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"echo 'ndisasm: cannot read piece' >&2; exit 3", 3, "ndisasm: cannot read piece\n"},
      {"kill -TERM $$", 128 + SIGTERM, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.later_run);
    // The plain run starts late, so that the failure comes while it is still needed.
    const std::string script = std::string("#!/bin/sh\ncase \" $* \" in *\" -e \"*) ") +
                               c.later_run +
                               ";; esac\n/usr/bin/sleep 0.3\nexec /usr/bin/ndisasm \"$@\"\n";
    ASSERT_TRUE(WriteWholeFile(fakes.File("ndisasm"), script));
    ASSERT_EQ(::chmod(fakes.File("ndisasm").c_str(), 0755), 0);
    ScopedEnv path("PATH", fakes.path() + ":/usr/bin:/bin");
    const Result result = Ours({"-b", "32", file}, Split(2));
    // A run that exits with 3 gives 3 and its message; one killed by SIGTERM gives 128 + 15 and no
    // message.
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
  }

  // A folder that does not exist leaves nothing named ndisasm on PATH.
  ScopedEnv path("PATH", fakes.path() + "/none");
  const Result missing = Ours({"-b", "32", file}, Split(2));
  EXPECT_EQ(missing.status, 127);
  EXPECT_EQ(missing.err, "ecx_asm: ndisasm not found on PATH; install nasm\n");
  EXPECT_EQ(missing.out, "");
}

TEST_F(DisasmRunTest, AFileNdisasmCannotOpenFailsAsOneRunDoes) {
  const std::string missing = m_dir.File("missing.bin");
  const Result result = Ours({"-b", "32", missing});
  EXPECT_EQ(result.status, 1);
  // ndisasm's own message and exit status reach the caller unchanged.
  EXPECT_EQ(result.err, "ndisasm: unable to open `" + missing + "': No such file or directory\n");
  EXPECT_EQ(result.out, "");
}

// A fake ndisasm that never ends and notes its own and its parent's pid in pid_file.
class HangingNdisasm {
 public:
  // m_dir is declared before m_path, so it is already built when its path is used here.
  HangingNdisasm() : m_path("PATH", m_dir.path() + ":/usr/bin:/bin") {
    const std::string script =
        "#!/bin/sh\necho $$ $PPID >> '" + PidFile() + "'\nexec /usr/bin/sleep 60\n";
    EXPECT_TRUE(WriteWholeFile(m_dir.File("ndisasm"), script));
    EXPECT_EQ(::chmod(m_dir.File("ndisasm").c_str(), 0755), 0);
  }
  std::string PidFile() const { return m_dir.File("pids"); }

  // Waits until count runs have started; gives their pids and their parent's.
  std::vector<pid_t> WaitForRuns(size_t count, pid_t* parent) {
    std::vector<pid_t> pids;
    // Polls for up to 500 times 10 ms, five seconds, rereading the whole file each time; *parent
    // ends with the parent pid on the last line read.
    for (int i = 0; i < 500 && pids.size() < count; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      pids.clear();
      std::istringstream lines(ReadWholeFile(PidFile()));
      pid_t pid = 0;
      while (lines >> pid >> *parent) pids.push_back(pid);
    }
    return pids;
  }

 private:
  ScopedTempDir m_dir;
  ScopedEnv m_path;
};

// At the time limit the runner kills ecx_asm's process group: every run goes with it.
TEST_F(DisasmRunTest, EveryRunDiesWithTheProcessGroup) {
  if (Processors() < 2) GTEST_SKIP() << "one processor: ecx_asm starts one run";
  const std::string file = WriteInput(RandomBytes(200000, 4));
  HangingNdisasm ndisasm;
  ConsoleToolOptions options;
  options.own_folder = BinFolder();
  options.time_limit = std::chrono::milliseconds(1500);
  // The fake never ends, so only the 1.5-second limit stops ecx_asm.
  const ConsoleToolResult result = RunConsoleTool({"ecx_asm", "-b", "32", file}, options);
  EXPECT_TRUE(result.timed_out);
  pid_t parent = 0;
  const std::vector<pid_t> runs = ndisasm.WaitForRuns(Processors(), &parent);
  ASSERT_EQ(runs.size(), Processors());
  // Each run must be gone within five seconds of the timeout.
  for (pid_t run : runs) EXPECT_TRUE(ProcessGoesAway(run, std::chrono::seconds(5))) << run;
}

// Whoever started ecx_asm is killed outright: ecx_asm and every run die with it.
TEST_F(DisasmRunTest, EcxAsmAndItsRunsDieWithTheirParent) {
  if (Processors() < 2) GTEST_SKIP() << "one processor: ecx_asm starts one run";
  const std::string file = WriteInput(RandomBytes(200000, 5));
  HangingNdisasm ndisasm;
  const std::string ecx_asm = BinFolder() + "/ecx_asm";
  const char* const argv[] = {ecx_asm.c_str(), "-b", "32", file.c_str(), nullptr};
  // The starter forks ecx_asm as its own child and then only waits, so killing it leaves ecx_asm
  // with no parent.
  const pid_t starter = ::fork();
  ASSERT_GE(starter, 0);
  if (starter == 0) {
    if (::fork() == 0) {
      ::execv(argv[0], const_cast<char* const*>(argv));
      ::_exit(127);
    }
    for (;;) ::pause();
  }
  pid_t parent = 0;
  // The runs' parent pid is ecx_asm's pid, checked after the kill.
  const std::vector<pid_t> runs = ndisasm.WaitForRuns(Processors(), &parent);
  ::kill(starter, SIGKILL);
  ::waitpid(starter, nullptr, 0);
  ASSERT_EQ(runs.size(), Processors());
  EXPECT_TRUE(ProcessGoesAway(parent, std::chrono::seconds(5))) << "ecx_asm " << parent;
  for (pid_t run : runs) EXPECT_TRUE(ProcessGoesAway(run, std::chrono::seconds(5))) << run;
}

}  // namespace
}  // namespace quillon
