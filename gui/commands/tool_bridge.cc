#include "commands/tool_bridge.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QVariant>

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "bytes/byte_notation.h"
#include "commands/round_trip_marks.h"
#include "commands/status_texts.h"
#include "commands/tool_job.h"
#include "controls/code_style_edit.h"
#include "controls/edit_box.h"
#include "controls/list_view.h"
#include "controls/qt_text.h"
#include "controls/status_bar.h"
#include "listing/listing.h"
#include "platform/program_folder.h"
#include "tools/round_trip.h"
#include "tools/tool_commands.h"

namespace quillon {

namespace {

ToolCommandSetup Setup(const ToolBridge& bridge) {
  ToolCommandSetup setup;
  setup.source_path = bridge.source_path;
  setup.binary_path = bridge.binary_path;
  setup.tool_folder = bridge.tool_folder;
  if (setup.tool_folder.empty()) {
    setup.tool_folder = ProgramFolder();
  }
  setup.time_limit = bridge.time_limit;
  setup.code_page = bridge.code_page;
  return setup;
}

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Puts the caret on an editor line (1-based) and the keyboard focus in the editor, so that
// typing goes where the error is.
void PutCaretOnLine(CodeStyleEdit* editor, int line) {
  editor->SendScintilla(QsciScintillaBase::SCI_GOTOLINE, static_cast<unsigned long>(line - 1));
  editor->SendScintilla(QsciScintillaBase::SCI_SCROLLCARET);
  editor->setFocus(Qt::OtherFocusReason);
}

// The editor's text in the document it will be shown in, filled on the calling thread. The
// editor holds UTF-8; the listing's text comes in the system code page.
void LoadEditorText(std::string& text, CodePage code_page, LoadedDocument* document) {
  if (code_page != CodePage::kUtf8 && !IsAscii(text)) {
    const QByteArray utf8 = ToQString(text, code_page).toUtf8();
    text.assign(utf8.constData(), static_cast<size_t>(utf8.size()));
  }
  // Without memory for a document the text stays, for the editor to take in place.
  if (document->Append(text)) std::string().swap(text);
}

// Replaces the listing's rows and the editor's document.
void ShowListing(const ToolBridge& bridge, std::vector<ListingRow> rows, LoadedDocument document,
                 std::string_view unloaded_text) {
  bridge.listing->ReplaceRows(std::move(rows));
  // The marks of the old rows must not come back with an undo to the old text.
  bridge.editor->ClearLineMarks();
  if (document.Usable()) {
    bridge.editor->ReplaceDocument(std::move(document), kMaxUndoFillBytes);
  } else {
    FillEditor(bridge.editor, unloaded_text);
  }
}

// Shows a command's result: everything it gives, or only its failure, in one place.
void ApplyResult(const ToolBridge& bridge, const ToolCommandSetup& setup, bool assembling,
                 ToolCommandResult& result, LoadedDocument& document) {
  if (!result.ok) {
    using Kind = ToolCommandFailure::Kind;
    const ToolCommandFailure& failure = result.failure;
    if (failure.kind == Kind::kCancelled) return;
    bridge.status->ShowText(ToolCommandFailureText(failure, assembling, setup));
    if (failure.kind == Kind::kUnencodable) {
      bridge.editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS,
                                   static_cast<unsigned long>(failure.offset));
      bridge.editor->setFocus(Qt::OtherFocusReason);
    } else if (failure.kind == Kind::kAssemblerMessage) {
      if (failure.line >= 1) {
        PutCaretOnLine(bridge.editor, failure.line);
      } else {
        bridge.editor->setFocus(Qt::OtherFocusReason);
      }
    }
    return;
  }
  ToolCommandOutput& output = result.output;
  if (output.has_byte_set) {
    bridge.bytes->ReplaceText(ToQString(output.byte_set_text, bridge.code_page));
  }
  ShowListing(bridge, std::move(output.rows), std::move(document), output.editor_text);
  const QString notes = AssembleNotes(output, bridge.code_page);
  if (notes.isEmpty()) {
    bridge.status->Clear();
  } else {
    bridge.status->ShowText(notes);
  }
  StartRoundTripCheck(bridge, output.mode.bits);
}

// Shows the marks of a check that ran to its end. The count joins what the command said,
// such as the assembler's warnings, rather than hiding it.
void ApplyRoundTrip(const ToolBridge& bridge, const RoundTripResult& result) {
  const QString marks = ShowRoundTripMarks(result, bridge.listing, bridge.editor);
  if (marks.isEmpty()) return;
  const QString shown = bridge.status->Text();
  bridge.status->ShowText(shown.isEmpty() ? marks : shown + QStringLiteral("；") + marks);
}

using Command = ToolCommandResult (*)(std::string_view, const ToolCommandSetup&);

// Runs command over input beside the window when the bridge has a job, otherwise here.
void RunCommand(const ToolBridge& bridge, Command command, std::string input, bool assembling) {
  // Made here, on the window's thread; filled beside it.
  auto document = std::make_shared<LoadedDocument>(bridge.editor->NewDocument());
  ToolJob::Work work = [bridge, command, input = std::move(input), assembling, document](
                           const ToolCancel& cancel, std::atomic<size_t>& rows) -> ToolJob::Apply {
    ToolCommandSetup setup = Setup(bridge);
    setup.cancel = &cancel;
    setup.rows_read = &rows;
    auto result = std::make_shared<ToolCommandResult>(command(input, setup));
    setup.cancel = nullptr;
    setup.rows_read = nullptr;
    if (result->ok) LoadEditorText(result->output.editor_text, bridge.code_page, document.get());
    return [bridge, setup, assembling, result, document] {
      ApplyResult(bridge, setup, assembling, *result, *document);
    };
  };
  if (bridge.job) {
    bridge.job->Start(std::move(work), assembling ? AssemblingText : DisassemblingText);
    return;
  }
  ToolCancel cancel;
  std::atomic<size_t> rows{0};
  work(cancel, rows)();
}

}  // namespace

void StartRoundTripCheck(const ToolBridge& bridge, int bits) {
  if (!bridge.check) return;
  bridge.check->Cancel();
  std::shared_ptr<const std::vector<ListingRow>> rows = bridge.listing->SharedRows();
  if (rows->empty() || bridge.temp_directory.empty()) return;
  RoundTripOptions options;
  options.bits = bits;
  options.work_directory = bridge.temp_directory;
  options.tool_folder = bridge.tool_folder.empty() ? ProgramFolder() : bridge.tool_folder;
  options.time_limit = bridge.time_limit;
  bridge.check->Start([bridge, rows, options](const ToolCancel& cancel,
                                              std::atomic<size_t>&) mutable -> ToolJob::Apply {
    options.cancel = &cancel;
    auto result = std::make_shared<RoundTripResult>(CheckRoundTrip(*rows, options));
    return [bridge, result] { ApplyRoundTrip(bridge, *result); };
  });
}

void FillEditor(CodeStyleEdit* editor, std::string_view text, size_t undo_budget) {
  LoadedDocument document = editor->NewDocument();
  if (document.Append(text)) {
    editor->ReplaceDocument(std::move(document), undo_budget);
    return;
  }
  // No memory for a second document: the text is replaced in place, still one undo step.
  editor->SetText(text);
}

void SplitListingBytes(ListView* listing, int row, std::string_view digits) {
  auto [decimal, hex] = ListingByteCells(digits);
  listing->SetCell(row, 2, decimal);
  listing->SetCell(row, 3, hex);
}

void FillListing(const ToolBridge& bridge, std::string_view listing_text) {
  std::vector<ListingRow> rows = ParseListing(listing_text, bridge.code_page);
  std::string editor_text = ListingEditorText(rows);
  LoadedDocument document = bridge.editor->NewDocument();
  LoadEditorText(editor_text, bridge.code_page, &document);
  ShowListing(bridge, std::move(rows), std::move(document), editor_text);
}

void Disassemble(const ToolBridge& bridge) {
  if (bridge.job && bridge.job->Running()) return;
  // The listing the check works on is about to go.
  if (bridge.check) bridge.check->Cancel();
  RunCommand(bridge, DisassembleByteFieldText, FromQString(bridge.bytes->Text(), bridge.code_page),
             false);
}

void Assemble(const ToolBridge& bridge) {
  if (bridge.job && bridge.job->Running()) return;
  if (bridge.check) bridge.check->Cancel();
  RunCommand(bridge, AssembleText, bridge.editor->Text(), true);
}

}  // namespace quillon
