#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/code_style_edit.h"
#include "app/edit_box.h"
#include "app/list_view.h"
#include "app/status_bar.h"
#include "bytes/byte_notation.h"
#include "tools/file_ops.h"
#include "tools/tool_bridge.h"

extern char** environ;

namespace quillon {
namespace {

constexpr CodePage kCodePage = CodePage::kUtf8;

// A private directory for one benchmark, removed at its end.
struct TempFolder {
  TempFolder() : path(MakePrivateDirectory(SystemTempDirectory()).value_or("/tmp")) {}
  ~TempFolder() { RemoveDirectoryTree(path); }
  std::string File(const std::string& name) const { return path + "/" + name; }
  std::string path;
};

std::string RandomBytes(size_t size) {
  std::mt19937 random(20240607);
  std::string bytes(size, '\0');
  for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
  return bytes;
}

// 20,000 lines of the kinds of instructions people write, with labels and comments.
std::string LongSource() {
  static const char* const kLines[] = {
      "mov eax,[ebx+ecx*4+0x1234]",
      "add esi,edi ; step",
      "push ebp",
      "mov ebp,esp",
      "sub esp,0x40",
      "lea edx,[eax+eax*2]",
      "cmp dword [ebp-8],100",
      "xor eax,eax",
      "call 0x401000",
      "movzx ecx,byte [esi]",
      "imul eax,ebx,12",
      "shl edx,3",
      "test al,al",
      "pop ebp",
      "ret",
  };
  std::string source;
  for (int i = 0; i < 20000; ++i) {
    if (i % 100 == 0) source += "label" + std::to_string(i) + ":\r\n";
    if (i % 50 == 0) {
      source += "jnz label" + std::to_string(i / 100 * 100) + "\r\n";
      continue;
    }
    source += kLines[i % 15];
    source += "\r\n";
  }
  return source;
}

// The widgets and paths of one window, as the commands see them.
struct Window {
  Window() : editor(kCodePage), listing(kCodePage) {
    bridge.editor = &editor;
    bridge.bytes = &bytes;
    bridge.listing = &listing;
    bridge.status = &status;
    bridge.source_path = temp.File("1a2b.tmp");
    bridge.binary_path = temp.File("1a2c.tmp");
    bridge.code_page = kCodePage;
    bridge.tool_folder = QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
  }
  TempFolder temp;
  CodeStyleEdit editor;
  EditBox bytes;
  ListView listing;
  StatusBar status;
  ToolBridge bridge;
};

// Runs a command line with standard output thrown away and waits for it.
void RunQuietly(const std::vector<std::string>& arguments) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
}

// From the click to the listing and the editor filled, for a mebibyte of random code.
void BM_DisassembleRandomMiB(benchmark::State& state) {
  Window window;
  window.bytes.SetText(QString::fromLatin1(BytesToByteSetText(RandomBytes(1 << 20))));
  for (auto _ : state) {
    Disassemble(window.bridge);
  }
  state.counters["rows"] = window.listing.RowCount();
  if (!window.status.Text().isEmpty()) state.SkipWithError("the disassembly failed");
}
BENCHMARK(BM_DisassembleRandomMiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick: ndisasm alone on the same bytes.
void BM_NdisasmRandomMiB(benchmark::State& state) {
  TempFolder temp;
  const std::string path = temp.File("random.bin");
  WriteWholeFile(path, RandomBytes(1 << 20));
  for (auto _ : state) RunQuietly({"ndisasm", "-b", "32", path});
}
BENCHMARK(BM_NdisasmRandomMiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Assemble20000Lines(benchmark::State& state) {
  Window window;
  const std::string source = LongSource();
  for (auto _ : state) {
    state.PauseTiming();
    window.editor.SetText(source);
    state.ResumeTiming();
    Assemble(window.bridge);
  }
  state.counters["rows"] = window.listing.RowCount();
  if (!window.status.Text().isEmpty()) state.SkipWithError("the assembly failed");
}
BENCHMARK(BM_Assemble20000Lines)->Unit(benchmark::kMillisecond)->UseRealTime();

// The largest assembly the window takes: a mebibyte of output, shown in the byte field,
// the listing and the editor.
void BM_AssembleLargestOutput(benchmark::State& state) {
  Window window;
  const std::string code = window.temp.File("code.bin");
  WriteWholeFile(code, RandomBytes(kMaxToolBytes));
  for (auto _ : state) {
    state.PauseTiming();
    window.editor.SetText("incbin \"" + code + "\"");
    state.ResumeTiming();
    Assemble(window.bridge);
  }
  state.counters["rows"] = window.listing.RowCount();
  if (!window.status.Text().isEmpty()) state.SkipWithError("the assembly failed");
}
BENCHMARK(BM_AssembleLargestOutput)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick: nasm, then ndisasm on its output.
void BM_NasmNdisasm20000Lines(benchmark::State& state) {
  TempFolder temp;
  const std::string source = temp.File("source.asm");
  const std::string binary = temp.File("source.bin");
  WriteWholeFile(source, "bits 32\r\n" + LongSource());
  for (auto _ : state) {
    RunQuietly({"nasm", source, "-o", binary});
    RunQuietly({"ndisasm", "-b", "32", binary});
  }
}
BENCHMARK(BM_NasmNdisasm20000Lines)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quillon
