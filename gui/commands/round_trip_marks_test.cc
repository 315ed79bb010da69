// A round-trip check's marks on the real listing and editor, from the real tools.
#include <QCoreApplication>
#include <QFile>

#include <string>

#include <gtest/gtest.h>

#include "commands/round_trip_marks.h"
#include "controls/code_style_edit.h"
#include "controls/list_view.h"
#include "listing/listing.h"
#include "platform/file_ops.h"
#include "testsupport/scoped_temp_dir.h"

namespace quillon {
namespace {

// The helper tools are looked for beside the test binary, with the path in the file system's
// encoding.
std::string BinFolder() {
  return QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
}

// Runs the real disassembler on the bytes and then the real check, so the marks come from what the
// tools give.
TEST(RoundTripMarksTest, MarkedRowsGetColourTooltipAndEditorMarker) {
  ScopedTempDir dir;
  // add eax,ebx from 03 C3 (nasm: 01 D8); nop; a line nasm rejects in 32-bit code; nop.
  const std::string code = dir.File("code.bin");
  ASSERT_TRUE(WriteWholeFile(code, std::string("\x03\xC3\x90\xC4\xC2\xB1\xAD\x07\x90", 9)));
  ConsoleToolOptions tool_options;
  tool_options.own_folder = BinFolder();
  const ConsoleToolResult disassembly = RunConsoleTool({"ecx_asm", "-b", "32", code}, tool_options);
  ASSERT_TRUE(disassembly.Succeeded());
  std::vector<ListingRow> rows = ParseListing(disassembly.standard_output, CodePage::kUtf8);
  ASSERT_EQ(rows.size(), 4u);

  ListView listing(CodePage::kUtf8);
  CodeStyleEdit editor;
  listing.ReplaceRows(rows);
  editor.SetText(ListingEditorText(rows));
  RoundTripOptions options;
  options.work_directory = dir.path();
  options.tool_folder = BinFolder();
  const RoundTripResult result = CheckRoundTrip(rows, options);
  ASSERT_EQ(result.failure, RoundTripFailure::kNone);

  // Rows 0 and 2 are marked, so the status text counts 2.
  EXPECT_EQ(ShowRoundTripMarks(result, &listing, &editor),
            QStringLiteral("2 行重新汇编后字节不同"));
  const QAbstractItemModel* model = listing.model();
  const auto background = [model](int row, int column) {
    return model->data(model->index(row, column), Qt::BackgroundRole);
  };
  const auto tooltip = [model](int row) {
    return model->data(model->index(row, 4), Qt::ToolTipRole).toString();
  };
  // A marked row is coloured across every column, while an unmarked row has no background at all.
  for (int column = 0; column < ListingRow::kColumns; ++column) {
    EXPECT_TRUE(background(0, column).isValid());
    EXPECT_FALSE(background(1, column).isValid());
  }
  EXPECT_NE(background(0, 0), background(2, 0));  // differing and rejected apart
  EXPECT_EQ(tooltip(0), QStringLiteral("重新汇编后字节为：01 D8"));
  EXPECT_TRUE(tooltip(1).isEmpty());
  EXPECT_TRUE(tooltip(2).startsWith(QStringLiteral("nasm 无法汇编此行：invalid operands")))
      << tooltip(2).toStdString();
  // Editor markers sit on the marked rows' lines and nowhere else, since row i is line i.
  for (int line = 0; line < 4; ++line) EXPECT_EQ(editor.LineMarked(line), line == 0 || line == 2);

  // A check where everything comes back clears them.
  EXPECT_TRUE(ShowRoundTripMarks(RoundTripResult{}, &listing, &editor).isEmpty());
  EXPECT_FALSE(background(0, 0).isValid());
  EXPECT_TRUE(tooltip(2).isEmpty());
  EXPECT_FALSE(editor.LineMarked(0));
  EXPECT_FALSE(editor.LineMarked(2));

  // New rows come without the old marks.
  ShowRoundTripMarks(result, &listing, &editor);
  // ReplaceRows drops the marks by itself, without any new check.
  listing.ReplaceRows(rows);
  EXPECT_FALSE(background(0, 0).isValid());
}

}  // namespace
}  // namespace quillon
