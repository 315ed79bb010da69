#include "tools/tool_commands.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "listing/listing_collector.h"
#include "platform/file_ops.h"
#include "tools/tool_limits.h"

namespace quillon {

namespace {

constexpr char kSourceHeader[] = "bits 32\r\n";

using Kind = ToolCommandFailure::Kind;

// Deletes a temporary file on every way out of a command.
class TempFile {
 public:
  explicit TempFile(const std::string& path) : m_path(path) {}
  ~TempFile() { Delete(); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  void Delete() {
    if (!m_path.empty()) DeleteWholeFile(m_path);
  }

 private:
  const std::string& m_path;
};

ToolCommandResult Failed(ToolCommandFailure failure) {
  ToolCommandResult result;
  result.failure = std::move(failure);
  return result;
}

ToolCommandResult Failed(Kind kind) {
  ToolCommandFailure failure;
  failure.kind = kind;
  return Failed(std::move(failure));
}

// A run that ended for a cause of its own (not found, not startable, killed at a limit,
// crashed, its backend missing), rather than by the tool's own failure status.
bool RunStoppedOutside(const ConsoleToolResult& run) {
  return !run.started || run.cancelled || run.timed_out || run.too_large || run.signaled ||
         run.exit_status == 127 || run.exit_status == 126;
}

ToolCommandResult RunFailed(ConsoleToolResult run, bool disassembling) {
  if (run.cancelled) return Failed(Kind::kCancelled);
  ToolCommandFailure failure;
  failure.kind = Kind::kRunFailed;
  failure.disassembling = disassembling;
  run.standard_output.clear();
  failure.run = std::move(run);
  return Failed(std::move(failure));
}

ConsoleToolOptions ToolOptions(const ToolCommandSetup& setup) {
  ConsoleToolOptions options;
  options.own_folder = setup.tool_folder;
  options.time_limit = setup.time_limit;
  options.cancel = setup.cancel;
  return options;
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Disassembles the file at binary_path, collecting rows while the tool writes, and deletes
// the file.
ToolCommandResult Disassemble(const ToolCommandSetup& setup, size_t code_bytes, int bits,
                              uint64_t origin, bool after_assembly) {
  std::vector<std::string> arguments = {"ecx_asm", "-b", std::to_string(bits)};
  if (origin != 0) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(origin));
    arguments.insert(arguments.end(), {"-o", text});
  }
  arguments.push_back(setup.binary_path);
  ListingCollector collector(setup.code_page, code_bytes);
  ConsoleToolOptions options = ToolOptions(setup);
  options.on_output = [&collector, &setup](std::string_view piece) {
    collector.Add(piece);
    if (setup.rows_read) setup.rows_read->store(collector.RowCount(), std::memory_order_relaxed);
  };
  ConsoleToolResult run = RunConsoleTool(arguments, options);
  DeleteWholeFile(setup.binary_path);
  if (!run.Succeeded()) return RunFailed(std::move(run), after_assembly);
  CollectedListing listing = collector.Finish();
  ToolCommandResult result;
  result.ok = true;
  result.output.rows = std::move(listing.rows);
  result.output.editor_text = std::move(listing.editor_text);
  return result;
}

}  // namespace

ToolCommandResult DisassembleByteFieldText(std::string_view field_text,
                                           const ToolCommandSetup& setup) {
  if (setup.binary_path.empty()) return Failed(Kind::kNoTempDirectory);
  if (setup.cancel && setup.cancel->Cancelled()) return Failed(Kind::kCancelled);
  ByteFieldReading reading = ReadByteField(field_text, setup.code_page);
  if (!reading.Ok()) {
    ToolCommandFailure failure;
    failure.kind = Kind::kUnreadableBytes;
    failure.reading = std::move(reading);
    return Failed(std::move(failure));
  }
  const std::string& bytes = reading.bytes;
  if (bytes.size() > kMaxToolBytes) {
    ToolCommandFailure failure;
    failure.kind = Kind::kTooManyBytes;
    failure.size = bytes.size();
    return Failed(std::move(failure));
  }
  TempFile binary(setup.binary_path);
  if (int error = 0; !WriteWholeFile(setup.binary_path, bytes, &error)) {
    ToolCommandFailure failure;
    failure.kind = Kind::kWriteFailed;
    failure.error = error;
    return Failed(std::move(failure));
  }
  return Disassemble(setup, bytes.size(), 32, 0, false);
}

ToolCommandResult AssembleText(std::string_view text, const ToolCommandSetup& setup) {
  if (setup.source_path.empty() || setup.binary_path.empty()) {
    return Failed(Kind::kNoTempDirectory);
  }
  TempFile source(setup.source_path);
  TempFile binary(setup.binary_path);
  // A file left from an earlier run must not pass for this run's output.
  binary.Delete();
  std::string source_text = kSourceHeader;
  if (setup.code_page == CodePage::kUtf8 || IsAscii(text)) {
    source_text += text;
  } else {
    // The editor holds UTF-8; the assembler reads the system code page.
    const Encoded encoded = EncodeUtf8(text, SystemCharset());
    if (!encoded.ok) {
      ToolCommandFailure failure;
      failure.kind = Kind::kUnencodable;
      failure.offset = encoded.bad_offset;
      failure.line =
          1 + static_cast<int>(std::count(
                  text.begin(), text.begin() + static_cast<ptrdiff_t>(failure.offset), '\n'));
      failure.text = std::string(
          text.substr(failure.offset, CharLength(text, failure.offset, CodePage::kUtf8)));
      return Failed(std::move(failure));
    }
    source_text += encoded.bytes;
  }
  if (int error = 0; !WriteWholeFile(setup.source_path, source_text, &error)) {
    ToolCommandFailure failure;
    failure.kind = Kind::kWriteFailed;
    failure.error = error;
    return Failed(std::move(failure));
  }
  ConsoleToolResult run =
      RunConsoleTool({"eax_asm", setup.source_path, "-o", setup.binary_path}, ToolOptions(setup));
  if (run.cancelled) return Failed(Kind::kCancelled);
#ifdef SIGXFSZ
  // POSIX: the file size bound ends nasm by a signal. On Windows the adapter stops it and
  // says so in its message.
  if (run.signaled && run.signal == SIGXFSZ) return Failed(Kind::kOutputTooLarge);
#endif
  if (run.exited && run.exit_status != 0 &&
      run.standard_error.find("out of memory") != std::string::npos) {
    return Failed(Kind::kAssemblerMemory);
  }
  if (!run.Succeeded() || !PathExists(setup.binary_path)) {
    if (RunStoppedOutside(run)) return RunFailed(std::move(run), false);
    const AssemblerError error = FirstAssemblerError(run.standard_error, setup.source_path);
    ToolCommandFailure failure;
    failure.kind = Kind::kAssemblerMessage;
    // The source file has the "bits 32" line in front of the editor's first line.
    failure.line = std::max(error.line - 1, 0);
    failure.text = error.message;
    run.standard_output.clear();
    failure.run = std::move(run);
    return Failed(std::move(failure));
  }

  std::error_code size_error;
  const uintmax_t size = std::filesystem::file_size(setup.binary_path, size_error);
  if (!size_error && size > kMaxToolBytes) {
    ToolCommandFailure failure;
    failure.kind = Kind::kAssembledTooLarge;
    failure.size = size;
    return Failed(std::move(failure));
  }
  std::string bytes = ReadWholeFile(setup.binary_path);
  source.Delete();
  // The bytes are disassembled from the assembler's own output file, in the mode and at
  // the origin that the source chose, and nothing on screen changes unless that works too.
  const SourceMode mode = ReadSourceMode(text);
  ToolCommandResult result = Disassemble(setup, bytes.size(), mode.bits, mode.origin, true);
  if (!result.ok) return result;
  result.output.has_byte_set = true;
  result.output.byte_set_text = BytesToByteSetText(bytes);
  AssemblerWarnings warnings = CollectAssemblerWarnings(run.standard_error, setup.source_path);
  // The source file has the "bits 32" line in front of the editor's first line.
  warnings.first.line = std::max(warnings.first.line - 1, 0);
  result.output.warnings = std::move(warnings);
  result.output.mode = mode;
  return result;
}

}  // namespace quillon
