#pragma once

#include <QString>

#include <string>

#include "bytes/byte_notation.h"
#include "platform/file_ops.h"
#include "text/codepage.h"
#include "tools/tool_commands.h"

namespace quillon {

// What the status bar says, all in one place.

// The reason a file could not be written, from its errno.
QString WriteFailureCause(int error);

// A byte field text that ReadByteField refused.
QString ByteFieldRefusal(const ByteFieldReading& reading, CodePage code_page);

// Why assembling (assembling true) or disassembling changed nothing.
QString ToolCommandFailureText(const ToolCommandFailure& failure, bool assembling,
                               const ToolCommandSetup& setup);

// What a successful assembly has to tell: the assembler's warnings, and a mode the listing
// does not follow. Empty when there is nothing.
QString AssembleNotes(const ToolCommandOutput& output, CodePage code_page);

// A command that runs longer than a moment: what it does, how far it got (rows read, 0
// before the first) and how to stop it.
QString AssemblingText(size_t rows);
QString DisassemblingText(size_t rows);

// The round-trip check marked rows of the listing: how many.
QString RoundTripMarksText(size_t rows);

// A scheme that could not be saved: the report starts with SchemeNotSavedPrefix, so that a
// later save that works can take it away.
QString SchemeNotSavedPrefix();
QString SchemeNotSavedText(const QString& cause);
QString SchemeCompressionFailureCause();

// A scheme file that gave no scheme, so the defaults are in use; the report starts with
// SchemeUnusablePrefix.
QString SchemeUnusablePrefix();
QString SchemeUnusableText(const FileContent& file);

// The private temporary directory could not be made under temp_parent.
QString TempDirectoryFailureText(const std::string& temp_parent, CodePage code_page);

}  // namespace quillon
