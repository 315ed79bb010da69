#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bytes/byte_notation.h"
#include "commands/tool_bridge.h"
#include "controls/code_style_edit.h"
#include "controls/edit_box.h"
#include "controls/list_view.h"
#include "controls/status_bar.h"
#include "platform/file_ops.h"
#include "platform/program_folder.h"
#include "testsupport/processor_share.h"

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
  Window() : listing(kCodePage) {
    bridge.editor = &editor;
    bridge.bytes = &bytes;
    bridge.listing = &listing;
    bridge.status = &status;
    bridge.source_path = temp.File("1a2b.tmp");
    bridge.binary_path = temp.File("1a2c.tmp");
    bridge.code_page = kCodePage;
    bridge.tool_folder = ProgramFolder();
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

double Milliseconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
      .count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// The largest resident size of this whole process so far.
double PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

// Each iteration times the command and then its yardstick, the tools alone on the same input,
// so that the ratio is taken pair by pair while the machine's speed drifts. The command's
// time is the benchmark's; the counters give the medians and the median ratio.
class Pairs {
 public:
  // With share, each pair also samples whether both processors were free (see
  // ProcessorShare), for a command that decodes on both against a yardstick on one.
  template <typename Command, typename Yardstick>
  void Time(benchmark::State& state, const Command& command, const Yardstick& yardstick,
            ProcessorShare* share = nullptr) {
    auto start = std::chrono::steady_clock::now();
    command();
    const double ours = Milliseconds(start);
    start = std::chrono::steady_clock::now();
    yardstick();
    const double tools = Milliseconds(start);
    state.SetIterationTime(ours / 1000);
    m_ours.push_back(ours);
    m_tools.push_back(tools);
    m_ratios.push_back(ours / tools);
    if (share) share->Sample(yardstick, tools, ours / tools);
  }
  void Report(benchmark::State& state, const ProcessorShare* share = nullptr) const {
    state.counters["median_ms"] = Median(m_ours);
    state.counters["tools_ms"] = Median(m_tools);
    state.counters["ratio"] = Median(m_ratios);
    state.counters["peak_MiB"] = PeakMiB();
    if (share) {
      state.counters["two_at_once"] = share->MedianTwoAtOnce();
      state.counters["pairs_both_free"] = static_cast<double>(share->PairsWithBothFree());
      state.counters["ratio_both_free"] = share->MedianRatioWithBothFree();
    }
  }

 private:
  std::vector<double> m_ours, m_tools, m_ratios;
};

// From the click to the listing and the editor filled, for a mebibyte of random code,
// against ndisasm alone on the same bytes.
void BM_DisassembleRandomMiB(benchmark::State& state) {
  Window window;
  const std::string bytes = RandomBytes(kMaxToolBytes);
  window.bytes.SetText(QString::fromLatin1(BytesToByteSetText(bytes)));
  // The byte field alone, holding 3.6 MB of text, before any command.
  state.counters["field_peak_MiB"] = PeakMiB();
  const std::string code = window.temp.File("code.bin");
  WriteWholeFile(code, bytes);
  Pairs pairs;
  double first_peak = 0;
  for (auto _ : state) {
    pairs.Time(
        state, [&] { Disassemble(window.bridge); },
        [&] {
          RunQuietly({"ndisasm", "-b", "32", code});
        });
    // After one command in a fresh process, with no older listing alive beside the new one.
    if (first_peak == 0) first_peak = PeakMiB();
  }
  pairs.Report(state);
  state.counters["first_peak_MiB"] = first_peak;
  state.counters["rows"] = window.listing.RowCount();
  if (!window.status.Text().isEmpty()) state.SkipWithError("the disassembly failed");
}
BENCHMARK(BM_DisassembleRandomMiB)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

// The disassembler adapter alone on a mebibyte of random code, decoding in pieces on every
// processor, against one ndisasm run on the same file; both write to /dev/null.
void BM_EcxAsmRandomMiB(benchmark::State& state) {
  TempFolder temp;
  const std::string code = temp.File("code.bin");
  WriteWholeFile(code, RandomBytes(kMaxToolBytes));
  const std::string ecx_asm = ProgramFolder() + "/ecx_asm";
  Pairs pairs;
  ProcessorShare share;
  for (auto _ : state) {
    pairs.Time(
        state,
        [&] {
          RunQuietly({ecx_asm, "-b", "32", code});
        },
        [&] {
          RunQuietly({"ndisasm", "-b", "32", code});
        },
        &share);
  }
  pairs.Report(state, &share);
}
BENCHMARK(BM_EcxAsmRandomMiB)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(21);

// Assembles source in the window, paired with nasm and then ndisasm alone on the same
// source file.
void TimeAssembleAgainstTools(benchmark::State& state, Window& window, const std::string& source) {
  const std::string source_file = window.temp.File("source.asm");
  const std::string binary_file = window.temp.File("source.bin");
  WriteWholeFile(source_file, "bits 32\r\n" + source);
  Pairs pairs;
  for (auto _ : state) {
    window.editor.SetText(source);
    pairs.Time(
        state, [&] { Assemble(window.bridge); },
        [&] {
          RunQuietly({"nasm", source_file, "-o", binary_file});
          RunQuietly({"ndisasm", "-b", "32", binary_file});
        });
  }
  pairs.Report(state);
  state.counters["rows"] = window.listing.RowCount();
  if (!window.status.Text().isEmpty()) state.SkipWithError("the assembly failed");
}

// A 20,000-line source to bytes, listing and editor, against nasm and then ndisasm on its
// output.
void BM_Assemble20000Lines(benchmark::State& state) {
  Window window;
  TimeAssembleAgainstTools(state, window, LongSource());
}
BENCHMARK(BM_Assemble20000Lines)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

// The largest assembly the window takes: a mebibyte of output, shown in the byte field,
// the listing and the editor.
void BM_AssembleLargestOutput(benchmark::State& state) {
  Window window;
  const std::string code = window.temp.File("code.bin");
  WriteWholeFile(code, RandomBytes(kMaxToolBytes));
  TimeAssembleAgainstTools(state, window, "incbin \"" + code + "\"");
}
BENCHMARK(BM_AssembleLargestOutput)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The instructions of a mebibyte of random code, as the editor gets them after a
// disassembly, with the editor holding an earlier fill.
std::string ListingText(Window& window) {
  const std::string code = window.temp.File("code.bin");
  WriteWholeFile(code, RandomBytes(kMaxToolBytes));
  window.bytes.SetText(QString::fromLatin1(BytesToByteSetText(ReadWholeFile(code))));
  Disassemble(window.bridge);
  return window.editor.Text();
}

// The editor taking that text as the commands give it: a document filled beside the window
// (load_ms, on another thread, not in the time) that the window's thread only shows, as one
// undo step.
void BM_FillEditorWithListing(benchmark::State& state) {
  Window window;
  const std::string text = ListingText(window);
  std::vector<double> loads;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    LoadedDocument document = window.editor.NewDocument();
    const auto made = std::chrono::steady_clock::now();
    std::thread([&] { document.Append(text); }).join();
    const auto loaded = std::chrono::steady_clock::now();
    window.editor.ReplaceDocument(std::move(document), kMaxUndoFillBytes);
    QCoreApplication::processEvents();
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>((made - start) + (end - loaded)).count());
    loads.push_back(std::chrono::duration<double, std::milli>(loaded - made).count());
  }
  state.counters["load_ms"] = Median(loads);
  state.counters["bytes"] = static_cast<double>(text.size());
  state.counters["lines"] = static_cast<double>(window.listing.RowCount());
}
BENCHMARK(BM_FillEditorWithListing)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

// The yardstick: the same text replacing the shown document's text in place, as one undo
// step, the way the editor was filled before; argument 1 with the component's change
// notices off for the replacement, 0 with them on.
void BM_FillEditorInPlace(benchmark::State& state) {
  Window window;
  const std::string text = ListingText(window);
  CodeStyleEdit& editor = window.editor;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const long events = editor.SendScintilla(QsciScintillaBase::SCI_GETMODEVENTMASK);
    if (state.range(0) == 1) editor.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, 0UL);
    editor.SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    editor.SendScintilla(QsciScintillaBase::SCI_BEGINUNDOACTION);
    editor.SendScintilla(QsciScintillaBase::SCI_CLEARALL);
    editor.SendScintilla(QsciScintillaBase::SCI_ADDTEXT, static_cast<unsigned long>(text.size()),
                         text.data());
    editor.SendScintilla(QsciScintillaBase::SCI_ENDUNDOACTION);
    editor.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK,
                         static_cast<unsigned long>(events));
    editor.FitLineNumberMargin();
    editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0UL);
    QCoreApplication::processEvents();
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_FillEditorInPlace)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(9);

}  // namespace
}  // namespace quillon
