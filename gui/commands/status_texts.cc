/*
 * Builds the status bar's texts for byte-field refusals, write and read failures, tool-run
 * failures, assembler notes, progress and scheme reports. Bytes from the tools and from files are
 * converted with the given code page. Messages from the C library and the adapter are read in the
 * local 8-bit encoding. Reports that may be cleared later start with text from the prefix
 * functions, so the scheme commands can recognise their own reports with startsWith.
 */
#include "commands/status_texts.h"

#include <QChar>
#include <QStringList>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>

#include "controls/qt_text.h"
#include "tools/tool_limits.h"

namespace quillon {

namespace {

// A part of the field's text as the status bar quotes it: control characters, which would
// not show, become their control pictures (U+2400 onwards).
QString Quoted(const ByteFieldReading& reading, CodePage code_page) {
  QString text = ToQString(reading.what, code_page);
  for (QChar& c : text) {
    // Only characters below 0x20 and 0x7F are replaced. For example, a tab (0x09) becomes U+2409
    // and DEL becomes U+2421.
    if (c.unicode() < 0x20) {
      c = QChar(0x2400 + c.unicode());
    } else if (c.unicode() == 0x7F) {
      c = QChar(0x2421);
    }
  }
  // cut means the reading kept only part of the text, and the ellipsis shows that.
  if (reading.cut) text += QStringLiteral("…");
  return text;
}

}  // namespace

QString ByteFieldRefusal(const ByteFieldReading& reading, CodePage code_page) {
  switch (reading.fault) {
    // With no fault there is nothing to refuse, so this case falls through to the empty text.
    case ByteFieldFault::kNone:
      break;
    case ByteFieldFault::kBadElement:
      return QStringLiteral("第 %1 个元素 \"%2\" 不是 -128～255 的十进制数")
          .arg(reading.place)
          .arg(Quoted(reading, code_page));
    case ByteFieldFault::kEmptyElement:
      return QStringLiteral("第 %1 个元素为空").arg(reading.place);
    case ByteFieldFault::kBadCharacter:
      return QStringLiteral("第 %1 个字符 \"%2\" 不是十六进制数字")
          .arg(reading.place)
          .arg(Quoted(reading, code_page));
    case ByteFieldFault::kOddGroup:
      return QStringLiteral("第 %1 组 \"%2\" 的数字个数是奇数")
          .arg(reading.place)
          .arg(Quoted(reading, code_page));
  }
  // Reached for kNone, and for any fault value outside the enum.
  return {};
}

QString WriteFailureCause(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return QStringLiteral("没有写入权限");
    case EROFS:
      return QStringLiteral("磁盘只读");
    // ENOSPC and, where it exists, EDQUOT both read as a full disk.
    case ENOSPC:
#ifdef EDQUOT  // Windows has no disk quotas in errno
    case EDQUOT:
#endif
      return QStringLiteral("磁盘已满");
    case ENOENT:
    case ENOTDIR:
      return QStringLiteral("文件夹不存在");
    case EFBIG:
      return QStringLiteral("文件大小超出限制");
    case EISDIR:
      return QStringLiteral("同名文件夹已存在");
    default:
      // Any other code is shown by its number.
      return QStringLiteral("写入出错（错误 %1）").arg(error);
  }
}

namespace {

// Skips leading blank lines, keeps text up to the first LF and drops trailing CRs. For example,
// "\r\nbad\r\nmore" gives "bad".
QString FirstLine(std::string_view text, CodePage code_page) {
  while (!text.empty() && (text.front() == '\n' || text.front() == '\r')) text.remove_prefix(1);
  text = text.substr(0, text.find('\n'));
  while (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return ToQString(text, code_page);
}

// Why a run that did not succeed failed, for tool (eax_asm or ecx_asm) over backend (nasm
// or ndisasm). Empty when the tool ran and exited with a failure status of its own.
QString RunFailureCause(const ConsoleToolResult& result, const QString& tool,
                        const QString& backend, std::chrono::milliseconds time_limit) {
  // The checks go in order: not started, timed out, too much output, signal, then exit statuses
  // 127 and 126. A run gets the first cause that applies.
  if (!result.started) {
    const int error = result.start_error;
    // ENOENT at start means the tool itself was not found; a missing backend shows up as exit
    // status 127 instead.
    if (error == ENOENT) return QStringLiteral("找不到 %1").arg(tool);
    return QStringLiteral("无法启动 %1（%2）")
        .arg(tool, QString::fromLocal8Bit(std::strerror(error)));
  }
  if (result.timed_out) {
    return QStringLiteral("%1 超过 %2 秒未结束，已终止")
        .arg(tool)
        .arg(std::chrono::ceil<std::chrono::seconds>(time_limit).count());
  }
  if (result.too_large) return QStringLiteral("%1 输出过多，已终止").arg(tool);
  if (result.signaled) return QStringLiteral("%1 异常终止（信号 %2）").arg(tool).arg(result.signal);
  // 127 and 126 follow the shell's conventions for a command that was not found and one that could
  // not be run.
  if (result.exit_status == 127) return QStringLiteral("找不到 %1").arg(backend);
  if (result.exit_status == 126) {
    // The adapter found the backend but could not run it; its first line ends with the cause.
    const std::string_view errors = result.standard_error;
    std::string_view line = errors.substr(0, errors.find('\n'));
    // rfind takes the last ": ", so "x: nasm: Permission denied" gives "Permission denied". A line
    // with no ": " names only the backend.
    const size_t colon = line.rfind(": ");
    if (colon == std::string_view::npos) return QStringLiteral("无法启动 %1").arg(backend);
    line.remove_prefix(colon + 2);
    return QStringLiteral("无法启动 %1（%2）").arg(backend, QString::fromLocal8Bit(line));
  }
  // Empty for a tool's own failing exit, leaving the caller to find a cause.
  return {};
}

}  // namespace

QString ToolCommandFailureText(const ToolCommandFailure& failure, bool assembling,
                               const ToolCommandSetup& setup) {
  using Kind = ToolCommandFailure::Kind;
  const CodePage code_page = setup.code_page;
  switch (failure.kind) {
    case Kind::kCancelled:
      // The command was cancelled, so there is nothing to report.
      return {};
    case Kind::kNoTempDirectory:
      return assembling ? QStringLiteral("无法汇编：没有可用的临时目录")
                        : QStringLiteral("无法反汇编：没有可用的临时目录");
    case Kind::kUnreadableBytes:
      return ByteFieldRefusal(failure.reading, code_page);
    case Kind::kTooManyBytes:
      return QStringLiteral("字节过多（%1 字节，最多 %2 字节），未反汇编")
          .arg(failure.size)
          .arg(kMaxToolBytes);
    case Kind::kWriteFailed:
      return (assembling ? QStringLiteral("汇编失败：无法写入临时文件（%1）")
                         : QStringLiteral("反汇编失败：无法写入临时文件（%1）"))
          .arg(WriteFailureCause(failure.error));
    case Kind::kUnencodable:
      return QStringLiteral("汇编失败（第 %1 行）：字符“%2”无法用系统代码页表示")
          .arg(failure.line)
          .arg(QString::fromUtf8(failure.text.data(), static_cast<qsizetype>(failure.text.size())));
    case Kind::kOutputTooLarge:
      return QStringLiteral("汇编结果过大（超过 %1 字节），未显示").arg(kMaxToolBytes);
    case Kind::kAssemblerMemory:
      return QStringLiteral("汇编失败：nasm 所需内存超过 %1 MiB，已停止")
          .arg(kMaxAssemblerMemoryBytes >> 20);
    case Kind::kRunFailed: {
      const ConsoleToolResult& run = failure.run;
      // While assembling, a run failure belongs to eax_asm only if the disassembling step had not
      // begun. Otherwise it is ecx_asm's, and the text says that the assembled result is not
      // shown.
      if (assembling && !failure.disassembling) {
        return QStringLiteral("汇编失败：") + RunFailureCause(run, QStringLiteral("eax_asm"),
                                                              QStringLiteral("nasm"),
                                                              setup.time_limit);
      }
      QString cause = RunFailureCause(run, QStringLiteral("ecx_asm"), QStringLiteral("ndisasm"),
                                      setup.time_limit);
      // When ecx_asm exited with a failure status of its own, the first line of its standard error
      // is the cause, and failing that its exit status.
      if (cause.isEmpty()) cause = FirstLine(run.standard_error, code_page);
      if (cause.isEmpty()) cause = QStringLiteral("ecx_asm 退出码 %1").arg(run.exit_status);
      return (failure.disassembling ? QStringLiteral("反汇编失败，汇编结果未显示：")
                                    : QStringLiteral("反汇编失败：")) +
             cause;
    }
    case Kind::kAssemblerMessage: {
      QString message = ToQString(failure.text, code_page);
      // With no message, a run that succeeded means no output file was made; otherwise only the
      // exit status is known.
      if (message.isEmpty()) {
        message = failure.run.Succeeded()
                      ? QStringLiteral("汇编器没有生成输出文件")
                      : QStringLiteral("eax_asm 退出码 %1").arg(failure.run.exit_status);
      }
      // A line below 1 means the message belongs to no line of the source.
      if (failure.line >= 1) {
        return QStringLiteral("汇编失败（第 %1 行）：%2").arg(failure.line).arg(message);
      }
      return QStringLiteral("汇编失败：") + message;
    }
    case Kind::kAssembledTooLarge:
      return QStringLiteral("汇编结果过大（%1 字节，最多 %2 字节），未显示")
          .arg(failure.size)
          .arg(kMaxToolBytes);
  }
  // Reached only for a kind outside the enum.
  return {};
}

QString AssembleNotes(const ToolCommandOutput& output, CodePage code_page) {
  QStringList notes;
  const AssemblerWarnings& warnings = output.warnings;
  if (warnings.count > 0) {
    const int line = warnings.first.line;
    const QString first = ToQString(warnings.first.message, code_page);
    // The first warning names its line only when it has one.
    notes << (line >= 1
                  ? QStringLiteral("汇编警告 %1 条，第一条（第 %2 行）：%3")
                        .arg(warnings.count)
                        .arg(line)
                        .arg(first)
                  : QStringLiteral("汇编警告 %1 条，第一条：%2").arg(warnings.count).arg(first));
  }
  const SourceMode& mode = output.mode;
  // A zero switch_line means the mode never switched, and a zero unread_org_line means every org
  // value was read.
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
  // The notes are joined with a full-width semicolon; the result is empty when there are no notes.
  return notes.join(QStringLiteral("；"));
}

QString AssemblingText(size_t rows) {
  // Before the first row is read there is no count to show.
  if (rows == 0) return QStringLiteral("正在汇编…（Esc 取消）");
  return QStringLiteral("正在汇编… %1 行（Esc 取消）").arg(rows);
}

QString DisassemblingText(size_t rows) {
  return QStringLiteral("正在反汇编… %1 行（Esc 取消）").arg(rows);
}

QString RoundTripMarksText(size_t rows) {
  return QStringLiteral("%1 行重新汇编后字节不同").arg(rows);
}

namespace {

QString SchemeReadFailureCause(const FileContent& file) {
  switch (file.failure) {
    case ReadFailure::kNone:
      // The read worked but gave no scheme: either the file was empty or its content could not be
      // parsed.
      return file.bytes.empty() ? QStringLiteral("文件为空") : QStringLiteral("内容损坏");
    case ReadFailure::kNotRegularFile:
      return QStringLiteral("不是普通文件");
    case ReadFailure::kTooLarge:
      return QStringLiteral("文件过大");
    case ReadFailure::kMissing:
    // kMissing falls to the errno texts here, since LoadSchemeFile reports nothing for a missing
    // file.
    case ReadFailure::kSystemError:
      break;
  }
  if (file.error == EACCES || file.error == EPERM) return QStringLiteral("没有读取权限");
  return QStringLiteral("读取出错（错误 %1）").arg(file.error);
}

}  // namespace

QString SchemeNotSavedPrefix() { return QStringLiteral("配色未保存："); }

QString SchemeNotSavedText(const QString& cause) { return SchemeNotSavedPrefix() + cause; }

QString SchemeCompressionFailureCause() { return QStringLiteral("压缩失败"); }

QString SchemeUnusablePrefix() { return QStringLiteral("配色文件无法使用"); }

QString SchemeUnusableText(const FileContent& file) {
  // The text starts with the unusable prefix, so a later good load or save can recognise it and
  // clear it.
  return QStringLiteral("%1（%2），已使用默认配色")
      .arg(SchemeUnusablePrefix(), SchemeReadFailureCause(file));
}

QString TempDirectoryFailureText(const std::string& temp_parent, CodePage code_page) {
  return QStringLiteral("无法创建临时目录：%1").arg(ToQString(temp_parent, code_page));
}

}  // namespace quillon
