#include <windows.h>
// After windows.h, which they need.
#include <io.h>

#include <bit>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/adapter-win32.h"
#include "adapters/disasm_lines.h"
#include "adapters/disasm_run.h"
#include "adapters/disasm_stitch.h"
#include "platform/windows_text-win32.h"

namespace quillon {

namespace {

constexpr char kName[] = "ecx_asm";
constexpr DWORD kReadBytes = DWORD{1} << 20;
// A run's listing is read once this much has come, or after a pause: waking for every few
// kilobytes would take processor time from the runs.
constexpr size_t kBatchBytes = size_t{1} << 18;
constexpr DWORD kPauseMilliseconds = 10;

bool WriteAll(HANDLE out, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!::WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

size_t ProcessorCount() {
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process_mask, &system_mask) &&
      process_mask != 0) {
    return static_cast<size_t>(std::popcount(static_cast<uint64_t>(process_mask)));
  }
  SYSTEM_INFO info{};
  ::GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}

// An inheritable copy of handle, so that a child can be given it whatever its origin.
HANDLE Inheritable(HANDLE handle) {
  HANDLE copy = nullptr;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
      !::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

// A temporary file that ndisasm writes through one handle while ecx_asm reads it through
// another: a handle shared with a child shares its file position. ndisasm writes into a
// file rather than a pipe because under wine every one of its few-kilobyte writes into a
// pipe is a round trip through the wine server that costs several times its own work. The
// file goes when its last handle closes, even if both programs are killed.
class TempFile {
 public:
  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    CloseWriter();
    if (m_reader != INVALID_HANDLE_VALUE) ::CloseHandle(m_reader);
  }

  // Returns 0 or the system's error code.
  DWORD Open() {
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    const DWORD folder_length = ::GetTempPathW(MAX_PATH + 1, folder);
    if (folder_length == 0 || folder_length > MAX_PATH ||
        ::GetTempFileNameW(folder, L"ecx", 0, name) == 0) {
      return ::GetLastError();
    }
    constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    constexpr DWORD kFlags = FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE;
    m_writer = ::CreateFileW(name, GENERIC_WRITE, kShare, nullptr, CREATE_ALWAYS, kFlags, nullptr);
    if (m_writer == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      ::DeleteFileW(name);
      return error;
    }
    m_reader = ::CreateFileW(name, GENERIC_READ, kShare, nullptr, OPEN_EXISTING, kFlags, nullptr);
    return m_reader == INVALID_HANDLE_VALUE ? ::GetLastError() : 0;
  }

  HANDLE writer() const { return m_writer; }
  HANDLE reader() const { return m_reader; }
  // Once the child holds its own copy.
  void CloseWriter() {
    if (m_writer != INVALID_HANDLE_VALUE) ::CloseHandle(m_writer);
    m_writer = INVALID_HANDLE_VALUE;
  }

  // Everything written so far.
  std::string ReadAll() const {
    std::string text;
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(m_reader, start, nullptr, FILE_BEGIN)) return text;
    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(m_reader, buffer, sizeof buffer, &n, nullptr) && n > 0)
      text.append(buffer, n);
    return text;
  }

 private:
  HANDLE m_writer = INVALID_HANDLE_VALUE;
  HANDLE m_reader = INVALID_HANDLE_VALUE;
};

std::wstring FindNdisasm(HANDLE err) {
  std::wstring ndisasm = ToolBesideAdapter(L"ndisasm.exe");
  if (ndisasm.empty()) {
    WriteAll(err, std::string(kName) + ": ndisasm.exe not found beside ecx_asm or on PATH\n");
  }
  return ndisasm;
}

ToolCall CallOf(const std::vector<std::string>& args) {
  std::vector<std::wstring> wide;
  wide.reserve(args.size());
  for (const std::string& arg : args) wide.push_back(Utf8ToWide(arg));
  return AsciiToolCall(wide);
}

// Starts ndisasm suspended with the given standard handles, puts it in job (when there is
// one) and lets it run. Returns 0 or the system's error code.
DWORD StartRun(const std::wstring& ndisasm, const ToolCall& call, HANDLE job, HANDLE output,
               HANDLE error_output, HANDLE* process) {
  // Only this child gets these two; the handles of other runs stay where they are.
  const HANDLE out = Inheritable(output);
  const HANDLE err = Inheritable(error_output);
  const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION info{};
  DWORD error = 0;
  // Without a standard error of our own the run gets none either.
  const bool started = out != nullptr && StartSuspended(ndisasm, call, in, out, err, &info, &error);
  if (out == nullptr) error = ::GetLastError();
  if (out != nullptr) ::CloseHandle(out);
  if (err != nullptr) ::CloseHandle(err);
  if (!started) return error != 0 ? error : ERROR_INVALID_HANDLE;
  if (job != nullptr) ::AssignProcessToJobObject(job, info.hProcess);
  ::ResumeThread(info.hThread);
  ::CloseHandle(info.hThread);
  *process = info.hProcess;
  return 0;
}

int StartFailure(DWORD error, HANDLE err) {
  WriteAll(err, ErrorText(kName, "cannot run ndisasm.exe", error));
  return 126;
}

// One ndisasm run over the whole file; its listing is joined once it has ended.
int RunOne(const std::wstring& ndisasm, const std::vector<std::string>& args, HANDLE out,
           HANDLE err, DisasmRunStats* stats) {
  TempFile listing;
  if (const DWORD error = listing.Open(); error != 0) {
    WriteAll(err, ErrorText(kName, "cannot make a temporary file", error));
    return 126;
  }
  const HANDLE job = MakeToolJob(0);
  HANDLE process = nullptr;
  const DWORD error = StartRun(ndisasm, CallOf(args), job, listing.writer(), err, &process);
  listing.CloseWriter();
  if (error != 0) {
    if (job != nullptr) ::CloseHandle(job);
    return StartFailure(error, err);
  }
  if (stats) stats->runs = 1;
  ::WaitForSingleObject(process, INFINITE);
  DWORD status = 1;
  ::GetExitCodeProcess(process, &status);
  ::CloseHandle(process);
  if (job != nullptr) ::CloseHandle(job);

  std::vector<char> in(kReadBytes);
  std::string joined;
  joined.reserve(2 * in.size());
  DisasmLineJoiner joiner;
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(listing.reader(), in.data(), kReadBytes, &n, nullptr) || n == 0) break;
    joined.clear();
    joiner.Add(std::string_view(in.data(), n), &joined);
    if (!WriteAll(out, joined)) return 1;  // The reader went away.
  }
  joined.clear();
  joiner.Finish(&joined);
  if (!WriteAll(out, joined)) return 1;
  return static_cast<int>(status);
}

// The ndisasm runs of a split decode, in one job: whatever ends ecx_asm ends them too.
class Runs {
 public:
  explicit Runs(size_t count) : m_job(MakeToolJob(0)), m_runs(count) {}
  Runs(const Runs&) = delete;
  Runs& operator=(const Runs&) = delete;
  ~Runs() {
    for (size_t i = 0; i < m_runs.size(); ++i) Stop(i);
    if (m_job != nullptr) ::CloseHandle(m_job);
  }

  struct Run {
    HANDLE process = nullptr;  // until it has ended or been stopped
    TempFile out;
    TempFile err;
    bool reading = false;  // its listing may hold more
  };
  Run& operator[](size_t index) { return m_runs[index]; }
  size_t size() const { return m_runs.size(); }

  // Returns 0 or the system's error code.
  DWORD Start(size_t index, const std::wstring& ndisasm, const std::vector<std::string>& args) {
    Run& run = m_runs[index];
    if (const DWORD error = run.out.Open(); error != 0) return error;
    if (const DWORD error = run.err.Open(); error != 0) return error;
    const DWORD error =
        StartRun(ndisasm, CallOf(args), m_job, run.out.writer(), run.err.writer(), &run.process);
    run.out.CloseWriter();
    run.err.CloseWriter();
    run.reading = error == 0;
    return error;
  }

  // Kills a run whose listing is no longer used, and waits for it.
  void Stop(size_t index) {
    Run& run = m_runs[index];
    run.reading = false;
    Forget(index, true);
  }

  // The run has ended: its process handle goes.
  void Forget(size_t index, bool kill = false) {
    Run& run = m_runs[index];
    if (run.process == nullptr) return;
    if (kill) {
      ::TerminateProcess(run.process, 1);
      ::WaitForSingleObject(run.process, INFINITE);
    }
    ::CloseHandle(run.process);
    run.process = nullptr;
  }

 private:
  HANDLE m_job;
  std::vector<Run> m_runs;
};

int RunSplit(const std::wstring& ndisasm, const std::vector<std::string>& args,
             const DisasmPlan& plan, uint64_t file_size, const std::vector<uint64_t>& starts,
             HANDLE out, HANDLE err, const DisasmRunOptions& options, DisasmRunStats* stats) {
  Runs runs(starts.size());
  for (size_t i = 0; i < starts.size(); ++i) {
    const DWORD error = runs.Start(i, ndisasm, DisasmRunArguments(args, plan, starts[i]));
    if (error != 0) return StartFailure(error, err);
    if (stats) ++stats->runs;
  }

  DisasmStitcher stitcher(file_size, plan.origin, starts);
  std::vector<char> in(kReadBytes);
  while (!stitcher.Finished()) {
    for (size_t i = 0; i < runs.size(); ++i) {
      if (runs[i].reading && !stitcher.Needed(i)) runs.Stop(i);
    }
    size_t bytes_read = 0;
    bool any_read = false;
    for (size_t i = 0; i < runs.size(); ++i) {
      Runs::Run& run = runs[i];
      if (!run.reading || !stitcher.Wanted(i, options.buffer_limit)) continue;
      any_read = true;
      // Asked before reading, so that a run that has ended is read to its very end.
      const bool ended = ::WaitForSingleObject(run.process, 0) == WAIT_OBJECT_0;
      DWORD n = 0;
      while (::ReadFile(run.out.reader(), in.data(), kReadBytes, &n, nullptr) && n > 0) {
        bytes_read += n;
        stitcher.Add(i, std::string_view(in.data(), n));
        if (n < kReadBytes && !ended) break;  // more is being written; others wait
      }
      if (!ended || n != 0) continue;
      DWORD status = 1;
      ::GetExitCodeProcess(run.process, &status);
      runs.Forget(i);
      run.reading = false;
      if (status != 0) {
        // A run that fails fails the whole decode, with its own message and status.
        WriteAll(err, run.err.ReadAll());
        return static_cast<int>(status);
      }
      stitcher.End(i);
    }
    if (!any_read) break;  // cannot happen while the listing is unfinished
    if (!stitcher.Take([out](std::string_view text) { return WriteAll(out, text); })) return 1;
    if (stats) stats->handovers = stitcher.Handovers();
    if (bytes_read < kBatchBytes && !stitcher.Finished()) ::Sleep(kPauseMilliseconds);
  }
  // Messages of the plain run, were there any, as one run would have written them.
  runs.Stop(0);
  WriteAll(err, runs[0].err.ReadAll());
  return 0;
}

}  // namespace

int RunDisasm(const std::vector<std::string>& args, int out_fd, int err_fd,
              const DisasmRunOptions& options, DisasmRunStats* stats) {
  if (stats) *stats = {};
  const auto out = reinterpret_cast<HANDLE>(::_get_osfhandle(out_fd));
  const auto err = reinterpret_cast<HANDLE>(::_get_osfhandle(err_fd));
  const std::wstring ndisasm = FindNdisasm(err);
  if (ndisasm.empty()) return 127;
  const DisasmPlan plan = PlanDisasm(args);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (plan.split &&
      ::GetFileAttributesExW(Utf8ToWide(plan.file).c_str(), GetFileExInfoStandard, &data) &&
      (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0) {
    const uint64_t size = uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow;
    const std::vector<uint64_t> starts = DisasmRunStarts(plan, size, ProcessorCount(), options);
    if (starts.size() >= 2) {
      return RunSplit(ndisasm, args, plan, size, starts, out, err, options, stats);
    }
  }
  return RunOne(ndisasm, args, out, err, stats);
}

}  // namespace quillon
