#include "commands/tool_bridge.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "bytes/byte_notation.h"
#include "commands/byte_field_commands.h"
#include "commands/file_error_text.h"
#include "controls/code_style_edit.h"
#include "controls/edit_box.h"
#include "controls/list_view.h"
#include "controls/qt_text.h"
#include "controls/status_bar.h"
#include "listing/listing.h"
#include "listing/listing_collector.h"
#include "platform/file_ops.h"
#include "platform/program_folder.h"
#include "tools/assembler_error.h"
#include "tools/source_mode.h"

namespace quillon {

namespace {

constexpr char kSourceHeader[] = "bits 32\r\n";

class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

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

std::string ToolFolder(const ToolBridge& bridge) {
  if (!bridge.tool_folder.empty()) return bridge.tool_folder;
  return ProgramFolder();
}

ConsoleToolOptions ToolOptions(const ToolBridge& bridge) {
  ConsoleToolOptions options;
  options.own_folder = ToolFolder(bridge);
  options.time_limit = bridge.time_limit;
  return options;
}

QString Local(std::string_view bytes, const ToolBridge& bridge) {
  return ToQString(bytes, bridge.code_page);
}

QString FirstLine(std::string_view text, const ToolBridge& bridge) {
  while (!text.empty() && (text.front() == '\n' || text.front() == '\r')) text.remove_prefix(1);
  text = text.substr(0, text.find('\n'));
  while (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return Local(text, bridge);
}

// Why a run that did not succeed failed, for tool (eax_asm or ecx_asm) over backend (nasm
// or ndisasm). Empty when the tool ran and exited with a failure status of its own.
QString RunFailureCause(const ConsoleToolResult& result, const QString& tool,
                        const QString& backend, const ConsoleToolOptions& options) {
  if (!result.started) {
    const int error = result.start_error;
    if (error == ENOENT) return QStringLiteral("找不到 %1").arg(tool);
    return QStringLiteral("无法启动 %1（%2）")
        .arg(tool, QString::fromLocal8Bit(std::strerror(error)));
  }
  if (result.timed_out) {
    return QStringLiteral("%1 超过 %2 秒未结束，已终止")
        .arg(tool)
        .arg(std::chrono::ceil<std::chrono::seconds>(options.time_limit).count());
  }
  if (result.too_large) return QStringLiteral("%1 输出过多，已终止").arg(tool);
  if (result.signaled) return QStringLiteral("%1 异常终止（信号 %2）").arg(tool).arg(result.signal);
  if (result.exit_status == 127) return QStringLiteral("找不到 %1").arg(backend);
  if (result.exit_status == 126) {
    // The adapter found the backend but could not run it; its first line ends with the cause.
    const std::string_view errors = result.standard_error;
    std::string_view line = errors.substr(0, errors.find('\n'));
    const size_t colon = line.rfind(": ");
    if (colon == std::string_view::npos) return QStringLiteral("无法启动 %1").arg(backend);
    line.remove_prefix(colon + 2);
    return QStringLiteral("无法启动 %1（%2）").arg(backend, QString::fromLocal8Bit(line));
  }
  return {};
}

// Why the assembler was stopped by one of the bounds its adapter sets, or nothing.
QString AssemblerLimitCause(const ConsoleToolResult& result) {
  if (result.signaled && result.signal == SIGXFSZ) {
    return QStringLiteral("汇编结果过大（超过 %1 字节），未显示").arg(kMaxToolBytes);
  }
  if (result.exited && result.exit_status != 0 &&
      result.standard_error.find("out of memory") != std::string::npos) {
    return QStringLiteral("汇编失败：nasm 所需内存超过 %1 MiB，已停止")
        .arg(kMaxAssemblerMemoryBytes >> 20);
  }
  return {};
}

std::string ReadBinaryOutput(const std::string& path, bool* too_large, uintmax_t* size) {
  std::error_code error;
  *size = std::filesystem::file_size(path, error);
  *too_large = !error && *size > kMaxToolBytes;
  if (*too_large) return {};
  return ReadWholeFile(path);
}

// Puts the caret on an editor line (1-based) and the keyboard focus in the editor, so that
// typing goes where the error is.
void PutCaretOnLine(CodeStyleEdit* editor, int line) {
  editor->SendScintilla(QsciScintillaBase::SCI_GOTOLINE, static_cast<unsigned long>(line - 1));
  editor->SendScintilla(QsciScintillaBase::SCI_SCROLLCARET);
  editor->setFocus(Qt::OtherFocusReason);
}

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Replaces the listing's rows and the editor's text. The editor holds UTF-8; the listing's
// text comes in the system code page.
void ShowListing(const ToolBridge& bridge, CollectedListing listing) {
  bridge.listing->ReplaceRows(std::move(listing.rows));
  if (bridge.code_page != CodePage::kUtf8 && !IsAscii(listing.editor_text)) {
    const QByteArray utf8 = Local(listing.editor_text, bridge).toUtf8();
    listing.editor_text.assign(utf8.constData(), static_cast<size_t>(utf8.size()));
  }
  FillEditor(bridge.editor, listing.editor_text);
}

// How the disassembler is to read the code: the mode and the address of its first byte.
struct CodeMode {
  int bits = 32;
  uint64_t origin = 0;
};

// A disassembler run on the file at binary_path, started at construction; its output is
// read into rows while it runs.
class Disassembly {
 public:
  // code_bytes: the size of the code, which bounds the number of rows.
  Disassembly(const ToolBridge& bridge, size_t code_bytes, CodeMode mode = {})
      : m_bridge(bridge),
        m_collector(bridge.code_page, code_bytes),
        m_run(Arguments(bridge, mode), Options()) {}

  // Waits for the tool and deletes the input file. The rows and the editor's text when the
  // tool succeeded; otherwise nothing, with *failure naming the cause.
  std::optional<CollectedListing> Finish(QString* failure) {
    const ConsoleToolResult result = m_run.Finish();
    DeleteWholeFile(m_bridge.binary_path);
    if (!result.Succeeded()) {
      QString cause = RunFailureCause(result, QStringLiteral("ecx_asm"), QStringLiteral("ndisasm"),
                                      ToolOptions(m_bridge));
      if (cause.isEmpty()) cause = FirstLine(result.standard_error, m_bridge);
      if (cause.isEmpty()) cause = QStringLiteral("ecx_asm 退出码 %1").arg(result.exit_status);
      *failure = cause;
      return std::nullopt;
    }
    return m_collector.Finish();
  }

 private:
  static std::vector<std::string> Arguments(const ToolBridge& bridge, CodeMode mode) {
    std::vector<std::string> arguments = {"ecx_asm", "-b", std::to_string(mode.bits)};
    if (mode.origin != 0) {
      char origin[24];
      std::snprintf(origin, sizeof origin, "0x%llx", static_cast<unsigned long long>(mode.origin));
      arguments.insert(arguments.end(), {"-o", origin});
    }
    arguments.push_back(bridge.binary_path);
    return arguments;
  }
  ConsoleToolOptions Options() {
    ConsoleToolOptions options = ToolOptions(m_bridge);
    options.on_output = [this](std::string_view piece) { m_collector.Add(piece); };
    return options;
  }

  const ToolBridge& m_bridge;
  ListingCollector m_collector;
  ConsoleToolRun m_run;
};

// What a successful assembly has to tell: nasm's warnings, and a mode the listing does not
// follow.
QString AssembleNotes(const ToolBridge& bridge, std::string_view standard_error,
                      const SourceMode& mode) {
  QStringList notes;
  const AssemblerWarnings warnings = CollectAssemblerWarnings(standard_error, bridge.source_path);
  if (warnings.count > 0) {
    // The source file has the "bits 32" line in front of the editor's first line.
    const int line = warnings.first.line - 1;
    const QString first = Local(warnings.first.message, bridge);
    notes << (line >= 1
                  ? QStringLiteral("汇编警告 %1 条，第一条（第 %2 行）：%3")
                        .arg(warnings.count)
                        .arg(line)
                        .arg(first)
                  : QStringLiteral("汇编警告 %1 条，第一条：%2").arg(warnings.count).arg(first));
  }
  if (mode.switch_line != 0) {
    notes << QStringLiteral("第 %1 行切换到 %2 位，列表仍按开头的 %3 位反汇编")
                 .arg(mode.switch_line)
                 .arg(mode.switch_bits)
                 .arg(mode.bits);
  }
  if (mode.unread_org_line != 0) {
    notes
        << QStringLiteral("第 %1 行 org 的值无法识别，列表地址从 0 开始").arg(mode.unread_org_line);
  }
  return notes.join(QStringLiteral("；"));
}

// A character of the editor's text that the system code page cannot hold: named, with the
// caret put on it.
void ReportUnencodable(const ToolBridge& bridge, std::string_view text, size_t offset) {
  const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + offset, '\n'));
  const size_t length = CharLength(text, offset, CodePage::kUtf8);
  const QString character = QString::fromUtf8(text.data() + offset, static_cast<qsizetype>(length));
  bridge.status->ShowText(QStringLiteral("汇编失败（第 %1 行）：字符“%2”无法用系统代码页表示")
                              .arg(line)
                              .arg(character));
  bridge.editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(offset));
  bridge.editor->setFocus(Qt::OtherFocusReason);
}

}  // namespace

void FillEditor(CodeStyleEdit* editor, std::string_view text, size_t undo_budget) {
  // What the fills so far have put into the undo history, kept with the editor.
  static constexpr char kUndoBytes[] = "quillonUndoFillBytes";
  const auto old_length =
      static_cast<size_t>(editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
  const size_t added = old_length + text.size();
  size_t kept = editor->property(kUndoBytes).toULongLong();
  if (kept + added > undo_budget) {
    editor->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    kept = 0;
  }
  editor->setProperty(kUndoBytes, static_cast<qulonglong>(kept + added));
  // One undo step: a single undo brings back what the editor held before.
  editor->SendScintilla(QsciScintillaBase::SCI_BEGINUNDOACTION);
  editor->SendScintilla(QsciScintillaBase::SCI_CLEARALL);
  editor->SendScintilla(QsciScintillaBase::SCI_ADDTEXT, static_cast<unsigned long>(text.size()),
                        text.data());
  editor->SendScintilla(QsciScintillaBase::SCI_ENDUNDOACTION);
  // Line 1 from its first column: a long line typed before must not leave the view
  // scrolled far to the right of the new text.
  editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0UL);
  editor->SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, 0UL);
  editor->SendScintilla(QsciScintillaBase::SCI_SETXOFFSET, 0UL);
}

void SplitListingBytes(ListView* listing, int row, std::string_view digits) {
  auto [decimal, hex] = ListingByteCells(digits);
  listing->SetCell(row, 2, decimal);
  listing->SetCell(row, 3, hex);
}

void FillListing(const ToolBridge& bridge, std::string_view listing_text) {
  std::vector<ListingRow> rows = ParseListing(listing_text, bridge.code_page);
  std::string editor_text = ListingEditorText(rows);
  ShowListing(bridge, {std::move(rows), std::move(editor_text)});
}

void Disassemble(const ToolBridge& bridge) {
  if (bridge.binary_path.empty()) {
    bridge.status->ShowText(QStringLiteral("无法反汇编：没有可用的临时目录"));
    return;
  }
  WaitCursor wait;
  const std::string field = FromQString(bridge.bytes->Text(), bridge.code_page);
  const ByteFieldReading reading = ReadByteField(field, bridge.code_page);
  if (!reading.Ok()) {
    bridge.status->ShowText(ByteFieldRefusal(reading, bridge.code_page));
    return;
  }
  const std::string& bytes = reading.bytes;
  if (bytes.size() > kMaxToolBytes) {
    bridge.status->ShowText(QStringLiteral("字节过多（%1 字节，最多 %2 字节），未反汇编")
                                .arg(bytes.size())
                                .arg(kMaxToolBytes));
    return;
  }
  TempFile binary(bridge.binary_path);
  if (int error = 0; !WriteWholeFile(bridge.binary_path, bytes, &error)) {
    bridge.status->ShowText(
        QStringLiteral("反汇编失败：无法写入临时文件（%1）").arg(WriteFailureCause(error)));
    return;
  }
  QString failure;
  std::optional<CollectedListing> listing = Disassembly(bridge, bytes.size()).Finish(&failure);
  if (!listing) {
    bridge.status->ShowText(QStringLiteral("反汇编失败：") + failure);
    return;
  }
  ShowListing(bridge, std::move(*listing));
  bridge.status->Clear();
}

void Assemble(const ToolBridge& bridge) {
  if (bridge.source_path.empty() || bridge.binary_path.empty()) {
    bridge.status->ShowText(QStringLiteral("无法汇编：没有可用的临时目录"));
    return;
  }
  WaitCursor wait;
  TempFile source(bridge.source_path);
  TempFile binary(bridge.binary_path);
  // A file left from an earlier run must not pass for this run's output.
  binary.Delete();
  const std::string text = bridge.editor->Text();
  std::string source_text = kSourceHeader;
  if (bridge.code_page == CodePage::kUtf8 || IsAscii(text)) {
    source_text += text;
  } else {
    // The editor holds UTF-8; the assembler reads the system code page.
    const Encoded encoded = EncodeUtf8(text, SystemCharset());
    if (!encoded.ok) {
      ReportUnencodable(bridge, text, encoded.bad_offset);
      return;
    }
    source_text += encoded.bytes;
  }
  if (int error = 0; !WriteWholeFile(bridge.source_path, source_text, &error)) {
    bridge.status->ShowText(
        QStringLiteral("汇编失败：无法写入临时文件（%1）").arg(WriteFailureCause(error)));
    return;
  }
  const ConsoleToolResult result = RunConsoleTool(
      {"eax_asm", bridge.source_path, "-o", bridge.binary_path}, ToolOptions(bridge));

  if (const QString limit = AssemblerLimitCause(result); !limit.isEmpty()) {
    bridge.status->ShowText(limit);
    return;
  }
  if (!result.Succeeded() || !PathExists(bridge.binary_path)) {
    const QString cause = RunFailureCause(result, QStringLiteral("eax_asm"), QStringLiteral("nasm"),
                                          ToolOptions(bridge));
    if (!cause.isEmpty()) {
      bridge.status->ShowText(QStringLiteral("汇编失败：") + cause);
      return;
    }
    const AssemblerError error = FirstAssemblerError(result.standard_error, bridge.source_path);
    // The source file has the "bits 32" line in front of the editor's first line.
    const int line = error.line - 1;
    QString message = Local(error.message, bridge);
    if (message.isEmpty()) {
      message = result.Succeeded() ? QStringLiteral("汇编器没有生成输出文件")
                                   : QStringLiteral("eax_asm 退出码 %1").arg(result.exit_status);
    }
    if (line >= 1) {
      bridge.status->ShowText(QStringLiteral("汇编失败（第 %1 行）：%2").arg(line).arg(message));
      PutCaretOnLine(bridge.editor, line);
    } else {
      bridge.status->ShowText(QStringLiteral("汇编失败：") + message);
      bridge.editor->setFocus(Qt::OtherFocusReason);
    }
    return;
  }

  bool too_large = false;
  uintmax_t size = 0;
  const std::string bytes = ReadBinaryOutput(bridge.binary_path, &too_large, &size);
  source.Delete();
  if (too_large) {
    bridge.status->ShowText(QStringLiteral("汇编结果过大（%1 字节，最多 %2 字节），未显示")
                                .arg(size)
                                .arg(kMaxToolBytes));
    return;
  }
  // The bytes are disassembled from the assembler's own output file, in the mode and at
  // the origin that the source chose, and nothing on screen changes unless that works too.
  const SourceMode mode = ReadSourceMode(text);
  QString failure;
  std::optional<CollectedListing> listing =
      Disassembly(bridge, bytes.size(), {mode.bits, mode.origin}).Finish(&failure);
  if (!listing) {
    bridge.status->ShowText(QStringLiteral("反汇编失败，汇编结果未显示：") + failure);
    return;
  }
  bridge.bytes->ReplaceText(Local(BytesToByteSetText(bytes), bridge));
  ShowListing(bridge, std::move(*listing));
  const QString notes = AssembleNotes(bridge, result.standard_error, mode);
  if (notes.isEmpty()) {
    bridge.status->Clear();
  } else {
    bridge.status->ShowText(notes);
  }
}

}  // namespace quillon
