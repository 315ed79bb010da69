#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/windows_text-win32.h"
#include "tools/console_runner.h"

namespace quillon {

namespace {

using Clock = std::chrono::steady_clock;

// The jobs of the runs in progress, for StopAllTools; once stopping, no run starts.
std::atomic<bool> g_stopping{false};
std::mutex g_jobs_mutex;
std::vector<HANDLE> g_jobs;

void AddJob(HANDLE job) {
  std::lock_guard<std::mutex> lock(g_jobs_mutex);
  g_jobs.push_back(job);
  // A run that starts while Quillon stops is killed as it joins.
  if (g_stopping.load()) ::TerminateJobObject(job, 1);
}

void RemoveJob(HANDLE job) {
  std::lock_guard<std::mutex> lock(g_jobs_mutex);
  g_jobs.erase(std::remove(g_jobs.begin(), g_jobs.end(), job), g_jobs.end());
}

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : m_handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return m_handle; }
  bool valid() const { return m_handle != nullptr; }
  void Reset(HANDLE handle) {
    Close();
    m_handle = handle == INVALID_HANDLE_VALUE ? nullptr : handle;
  }
  void Close() {
    if (m_handle != nullptr) ::CloseHandle(m_handle);
    m_handle = nullptr;
  }

 private:
  HANDLE m_handle = nullptr;
};

bool IsFile(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool HasExtension(const std::wstring& name) {
  const size_t dot = name.rfind(L'.');
  return dot != std::wstring::npos && name.find_first_of(L"\\/", dot) == std::wstring::npos;
}

// The program file to start, or empty when the system's own search is to find the name.
// A name with a folder in it is taken as it is (with ".exe" added when it has no
// extension and the plain name is no file); a bare name is looked for in own_folder first.
std::wstring ProgramToStart(const std::wstring& name, const std::wstring& own_folder) {
  const auto with_exe = [](const std::wstring& path) {
    if (IsFile(path) || HasExtension(path)) return path;
    return path + L".exe";
  };
  if (name.find_first_of(L"\\/:") != std::wstring::npos) return with_exe(name);
  if (own_folder.empty()) return {};
  std::wstring candidate = own_folder;
  if (candidate.back() != L'\\' && candidate.back() != L'/') candidate += L'\\';
  candidate = with_exe(candidate + name);
  return IsFile(candidate) ? candidate : std::wstring();
}

// The read end of a pipe, read with overlapped I/O so that one wait covers both streams
// and the tool's end. Anonymous pipes cannot be read that way, hence a named pipe with a
// name no one else uses.
struct PipeReader {
  Handle read;
  Handle event;
  OVERLAPPED overlapped{};
  std::unique_ptr<char[]> buffer;
  DWORD buffer_size = 0;
  bool pending = false;
  bool open = false;
  bool cut = false;  // a zero byte was seen: nothing more is kept

  // Makes the pipe; *write_end receives an inheritable write end for the tool.
  bool Create(DWORD size, Handle* write_end) {
    static std::atomic<unsigned> counter{0};
    wchar_t name[96];
    ::swprintf(name, sizeof name / sizeof name[0], L"\\\\.\\pipe\\quillon-%lu-%u-%llu",
               ::GetCurrentProcessId(), counter++,
               static_cast<unsigned long long>(::GetTickCount64()));
    read.Reset(::CreateNamedPipeW(
        name, PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, size, 0,
        nullptr));
    if (!read.valid()) return false;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    write_end->Reset(::CreateFileW(name, GENERIC_WRITE, 0, &inherit, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!write_end->valid()) return false;
    event.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event.valid()) return false;
    buffer_size = size;
    buffer = std::make_unique<char[]>(size);
    open = true;
    return true;
  }

  // Starts the next read. False once the pipe has reached its end.
  bool Start() {
    ::ResetEvent(event.get());
    overlapped = OVERLAPPED{};
    overlapped.hEvent = event.get();
    if (::ReadFile(read.get(), buffer.get(), buffer_size, nullptr, &overlapped) ||
        ::GetLastError() == ERROR_IO_PENDING) {
      pending = true;  // a read done at once also signals the event
      return true;
    }
    return false;
  }

  // Takes the bytes of the finished read and starts the next; false at the pipe's end.
  template <typename Take>
  bool Complete(bool cut_at_zero, size_t& total, const Take& take) {
    pending = false;
    DWORD n = 0;
    if (!::GetOverlappedResult(read.get(), &overlapped, &n, FALSE)) return false;
    total += n;
    if (!cut && n > 0) {
      size_t keep = n;
      if (cut_at_zero) {
        if (const void* zero = std::memchr(buffer.get(), '\0', keep)) {
          keep = static_cast<size_t>(static_cast<const char*>(zero) - buffer.get());
          cut = true;
        }
      }
      if (keep > 0) take(std::string_view(buffer.get(), keep));
    }
    return Start();
  }

  void Close() {
    if (pending) {
      ::CancelIoEx(read.get(), &overlapped);
      DWORD n = 0;
      ::GetOverlappedResult(read.get(), &overlapped, &n, TRUE);
      pending = false;
    }
    read.Close();
    open = false;
  }
};

// Start-up information that hands the tool exactly these handles and no other inheritable
// handle the process may hold. Falls back to plain inheritance where the attribute list is
// not supported.
class InheritOnly {
 public:
  explicit InheritOnly(std::initializer_list<HANDLE> handles) : m_handles(handles) {
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    m_storage = std::make_unique<char[]>(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(m_storage.get());
    if (::InitializeProcThreadAttributeList(list, 1, 0, &size)) {
      m_initialised = true;
      if (::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, m_handles.data(),
                                      m_handles.size() * sizeof(HANDLE), nullptr, nullptr)) {
        m_list = list;
      }
    }
  }
  ~InheritOnly() {
    if (m_initialised) {
      ::DeleteProcThreadAttributeList(
          reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(m_storage.get()));
    }
  }
  InheritOnly(const InheritOnly&) = delete;
  InheritOnly& operator=(const InheritOnly&) = delete;

  LPPROC_THREAD_ATTRIBUTE_LIST list() const { return m_list; }

 private:
  std::vector<HANDLE> m_handles;
  std::unique_ptr<char[]> m_storage;
  bool m_initialised = false;
  LPPROC_THREAD_ATTRIBUTE_LIST m_list = nullptr;
};

// A job that kills every process in it once its last handle is closed: when the run is
// finished or dropped, and when Quillon itself ends in any way.
HANDLE MakeKillOnCloseJob() {
  HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    ::CloseHandle(job);
    return nullptr;
  }
  return job;
}

}  // namespace

ToolCancel::ToolCancel()
    : m_handle(reinterpret_cast<intptr_t>(::CreateEventW(nullptr, TRUE, FALSE, nullptr))) {}

ToolCancel::~ToolCancel() {
  if (m_handle != 0) ::CloseHandle(reinterpret_cast<HANDLE>(m_handle));
}

void ToolCancel::Cancel() { ::SetEvent(reinterpret_cast<HANDLE>(m_handle)); }

bool ToolCancel::Cancelled() const {
  return ::WaitForSingleObject(reinterpret_cast<HANDLE>(m_handle), 0) == WAIT_OBJECT_0;
}

struct ConsoleToolRun::Process {
  ~Process() {
    if (job.valid()) RemoveJob(job.get());
  }

  Handle job;
  Handle process;
  PipeReader out;
  PipeReader err;
  Clock::time_point deadline;
  bool ended = false;

  // Kills the tool and everything it started, and waits until the tool is gone.
  void Kill() {
    ::TerminateJobObject(job.get(), 1);
    if (!ended) ::WaitForSingleObject(process.get(), INFINITE);
    ended = true;
    out.Close();
    err.Close();
  }
};

ConsoleToolRun::ConsoleToolRun(const std::vector<std::string>& arguments,
                               ConsoleToolOptions options)
    : m_options(std::move(options)) {
  if (arguments.empty() || arguments[0].empty()) {
    m_result.start_error = EINVAL;
    return;
  }
  if (g_stopping.load()) {
    m_result.start_error = ECANCELED;
    return;
  }
  if (m_options.cancel && m_options.cancel->Cancelled()) {
    m_result.cancelled = true;
    return;
  }
  auto process = std::make_unique<Process>();
  Handle out_write, err_write;
  // A large pipe for standard output: fewer wake-ups for tools that write tens of megabytes.
  if (!process->out.Create(1 << 20, &out_write) || !process->err.Create(1 << 16, &err_write)) {
    m_result.start_error = ErrnoFromWindowsError(::GetLastError());
    return;
  }
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  Handle no_input(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  process->job.Reset(MakeKillOnCloseJob());
  if (!no_input.valid() || !process->job.valid()) {
    m_result.start_error = ErrnoFromWindowsError(::GetLastError());
    return;
  }
  AddJob(process->job.get());

  const std::wstring name = Utf8ToWide(arguments[0]);
  const std::wstring program = ProgramToStart(name, Utf8ToWide(m_options.own_folder));
  std::vector<std::wstring> rest;
  for (size_t i = 1; i < arguments.size(); ++i) rest.push_back(Utf8ToWide(arguments[i]));
  std::wstring command_line = BuildCommandLine(program.empty() ? name : program, rest);

  InheritOnly inherit_only({no_input.get(), out_write.get(), err_write.get()});
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.StartupInfo.wShowWindow = SW_HIDE;
  startup.StartupInfo.hStdInput = no_input.get();
  startup.StartupInfo.hStdOutput = out_write.get();
  startup.StartupInfo.hStdError = err_write.get();
  startup.lpAttributeList = inherit_only.list();
  DWORD flags = CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT;
  if (startup.lpAttributeList != nullptr) flags |= EXTENDED_STARTUPINFO_PRESENT;

  // Without a program file the system searches for the name: the folder of Quillon's own
  // executable, the current directory, the system folders, then PATH, adding ".exe".
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(program.empty() ? nullptr : program.c_str(), command_line.data(), nullptr,
                        nullptr, TRUE, flags, nullptr, nullptr, &startup.StartupInfo, &info)) {
    m_result.start_error = ErrnoFromWindowsError(::GetLastError());
    return;
  }
  process->process.Reset(info.hProcess);
  Handle thread(info.hThread);
  // In the job before it runs, so that nothing it starts can escape it.
  if (!::AssignProcessToJobObject(process->job.get(), info.hProcess)) {
    const int error = ErrnoFromWindowsError(::GetLastError());
    ::TerminateProcess(info.hProcess, 1);
    ::WaitForSingleObject(info.hProcess, INFINITE);
    m_result.start_error = error;
    return;
  }
  ::ResumeThread(thread.get());
  m_result.started = true;
  process->deadline = Clock::now() + m_options.time_limit;
  // Only the tool (and what it starts) holds the write ends now, so each pipe reports its
  // end once all of them are gone.
  out_write.Close();
  err_write.Close();
  if (!process->out.Start()) process->out.Close();
  if (!process->err.Start()) process->err.Close();
  m_process = std::move(process);
}

ConsoleToolRun::~ConsoleToolRun() {
  if (m_process) m_process->Kill();
}

ConsoleToolResult ConsoleToolRun::Finish() {
  if (!m_process) return std::move(m_result);
  Process& p = *m_process;
  size_t total = 0;
  const auto keep_output = [this](std::string_view piece) {
    if (m_options.on_output) {
      m_options.on_output(piece);
    } else {
      m_result.standard_output.append(piece);
    }
  };
  const auto keep_error = [this](std::string_view piece) { m_result.standard_error.append(piece); };
  bool stop = false;
  while (p.out.open || p.err.open || !p.ended) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(p.deadline - Clock::now()).count();
    if (left <= 0) {
      m_result.timed_out = true;
      stop = true;
      break;
    }
    HANDLE handles[4];
    DWORD count = 0;
    int out_index = -1, err_index = -1, exit_index = -1, cancel_index = -1;
    if (m_options.cancel) {
      cancel_index = static_cast<int>(count);
      handles[count++] = reinterpret_cast<HANDLE>(m_options.cancel->WaitHandle());
    }
    if (p.out.open) {
      out_index = static_cast<int>(count);
      handles[count++] = p.out.event.get();
    }
    if (p.err.open) {
      err_index = static_cast<int>(count);
      handles[count++] = p.err.event.get();
    }
    if (!p.ended) {
      exit_index = static_cast<int>(count);
      handles[count++] = p.process.get();
    }
    const DWORD timeout = static_cast<DWORD>(std::min<long long>(left, 1'000'000));
    const DWORD which = ::WaitForMultipleObjects(count, handles, FALSE, timeout);
    if (which == WAIT_TIMEOUT) continue;
    if (which == WAIT_FAILED) {
      ::Sleep(1);
      continue;
    }
    // Look at every handle, not only the first signalled one, so that no stream starves.
    const auto ready = [&handles](int index) {
      return index >= 0 && ::WaitForSingleObject(handles[index], 0) == WAIT_OBJECT_0;
    };
    if (ready(cancel_index)) {
      m_result.cancelled = true;
      stop = true;
      break;
    }
    if (ready(out_index) && !p.out.Complete(true, total, keep_output)) p.out.Close();
    if (ready(err_index) && !p.err.Complete(false, total, keep_error)) p.err.Close();
    if (ready(exit_index)) p.ended = true;
    if (total > m_options.max_output_bytes) {
      m_result.too_large = true;
      stop = true;
      break;
    }
  }

  if (stop) {
    p.Kill();
  } else {
    DWORD code = 0;
    if (::GetExitCodeProcess(p.process.get(), &code)) {
      m_result.exited = true;
      m_result.exit_status = static_cast<int>(code);
    }
  }
  m_process.reset();
  return std::move(m_result);
}

ConsoleToolResult RunConsoleTool(const std::vector<std::string>& arguments,
                                 const ConsoleToolOptions& options) {
  return ConsoleToolRun(arguments, options).Finish();
}

void StopAllTools() {
  g_stopping.store(true);
  std::lock_guard<std::mutex> lock(g_jobs_mutex);
  for (HANDLE job : g_jobs) ::TerminateJobObject(job, 1);
}

}  // namespace quillon
