// The plainer control kinds: code editor, listing, font chooser, status bar.
#include <QFontDialog>
#include <QFontInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controls/code_style_edit.h"
#include "controls/common_dlg.h"
#include "controls/edit_box.h"
#include "controls/font_substitutes.h"
#include "controls/list_view.h"
#include "controls/status_bar.h"

namespace quillon {
namespace {

// Each query message is sent with no arguments and must return what a freshly built editor
// reports: read-write, no scroll bars, no visible whitespace or line ends, CRLF line ends, UTF-8
// and no wrapping or indentation guides.
TEST(CodeStyleEditTest, CreationSettings) {
  CodeStyleEdit editor;
  struct Setting {
    unsigned int get;
    long expected;
  } const settings[] = {
      {QsciScintillaBase::SCI_GETREADONLY, 0},
      {QsciScintillaBase::SCI_GETHSCROLLBAR, 0},
      {QsciScintillaBase::SCI_GETVSCROLLBAR, 0},
      {QsciScintillaBase::SCI_GETVIEWWS, QsciScintillaBase::SCWS_INVISIBLE},
      {QsciScintillaBase::SCI_GETVIEWEOL, 0},
      {QsciScintillaBase::SCI_GETEOLMODE, QsciScintillaBase::SC_EOL_CRLF},
      {QsciScintillaBase::SCI_GETCURSOR, QsciScintillaBase::SC_CURSORNORMAL},
      {QsciScintillaBase::SCI_GETCARETFORE, 16777215},
      {QsciScintillaBase::SCI_GETCARETLINEVISIBLE, 0},
      {QsciScintillaBase::SCI_GETCARETPERIOD, 500},
      {QsciScintillaBase::SCI_GETCARETWIDTH, 1},
      {QsciScintillaBase::SCI_GETCODEPAGE, QsciScintillaBase::SC_CP_UTF8},
      {QsciScintillaBase::SCI_GETINDENTATIONGUIDES, QsciScintillaBase::SC_IV_NONE},
      {QsciScintillaBase::SCI_GETWRAPMODE, QsciScintillaBase::SC_WRAP_NONE},
      {QsciScintillaBase::SCI_GETLENGTH, 0},
  };
  for (const Setting& setting : settings) {
    EXPECT_EQ(editor.SendScintilla(setting.get), setting.expected) << "message " << setting.get;
  }
  // SCI_GETMARGINWIDTHN takes the margin number, so margin 1 is asked for apart from the table; a
  // width of 0 means it takes no room.
  EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, 1UL), 0);
}

// The text mixes multibyte UTF-8 with CRLF breaks. Getting it back unchanged, with SCI_GETLENGTH
// equal to the std::string size, shows the editor keeps bytes as given and converts no line
// breaks.
TEST(CodeStyleEditTest, TextRoundTripsAsBytes) {
  CodeStyleEdit editor;
  const std::string text = "mov eax, 1 ; 注释\r\nret\r\n";
  editor.SetText(text);
  EXPECT_EQ(editor.Text(), text);
  EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH), static_cast<long>(text.size()));
  editor.SetText("");
  EXPECT_EQ(editor.Text(), "");
}

// Each case sends a single press and release whose text holds more than one character, with a key
// code of 0, unknown or a letter. Every character must be appended exactly once, including a
// surrogate pair followed by an ASCII letter.
TEST(CodeStyleEditTest, AKeyEventWithSeveralCharactersTypesThemAll) {
  struct Case {
    int key;
    QString text;
  };
  const Case cases[] = {
      {0, QStringLiteral("éé")},
      {Qt::Key_unknown, QStringLiteral("中a")},
      {Qt::Key_A, QStringLiteral("a中")},
      {0, QString::fromUtf8("\xF0\x9F\x98\x80x")},  // a character outside the BMP first
      {0, QStringLiteral("中文 ; 注释")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    CodeStyleEdit editor;
    editor.SetText("mov eax, 1");
    // The caret goes to the end so the typed text lands after "mov eax, 1".
    editor.SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier, c.text);
    QApplication::sendEvent(&editor, &press);
    QKeyEvent release(QEvent::KeyRelease, c.key, Qt::NoModifier, c.text);
    QApplication::sendEvent(&editor, &release);
    EXPECT_EQ(editor.Text(), "mov eax, 1" + c.text.toStdString());
    // The caret stands after what was typed.
    EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS),
              editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
  }
}

// 500 lines of 400 characters are both longer and wider than a 300 by 200 view, yet neither bar
// may appear, matching the zero scroll bar settings checked above.
TEST(CodeStyleEditTest, ShowsNoScrollBarsForLongAndWideText) {
  CodeStyleEdit editor;
  editor.resize(300, 200);
  std::string text;
  for (int i = 0; i < 500; ++i) text += std::string(400, 'x') + "\r\n";
  editor.SetText(text);
  editor.show();
  // The show and the layout it triggers only take effect once pending events run, so visibility is
  // read after this.
  QApplication::processEvents();
  EXPECT_FALSE(editor.horizontalScrollBar()->isVisible());
  EXPECT_FALSE(editor.verticalScrollBar()->isVisible());
}

// Every cell reads "row:column", for example row 7 column 3 holds "7:3", so any cell can be
// checked after rows are moved in bulk.
ListingRow MakeRow(int i) {
  ListingRow row;
  for (int c = 0; c < ListingRow::kColumns; ++c) {
    row.SetCell(c, std::to_string(i) + ":" + std::to_string(c));
  }
  return row;
}

// AppendRow returns the new row's index and puts its argument in cell 0. Row 2 does not exist with
// two rows, and column 5 lies past the last column, so both SetCell calls must be ignored.
TEST(ListViewTest, RowOperations) {
  ListView view(CodePage::kUtf8);
  EXPECT_EQ(view.RowCount(), 0);
  EXPECT_EQ(view.AppendRow("1"), 0);
  EXPECT_EQ(view.AppendRow("2"), 1);
  view.SetCell(1, 4, "ret");
  view.SetCell(2, 0, "out of range");  // changes nothing
  view.SetCell(0, 5, "out of range");
  EXPECT_EQ(view.RowCount(), 2);
  EXPECT_EQ(view.Row(1).Cell(0), "2");
  EXPECT_EQ(view.Row(1).Cell(4), "ret");
  // The value set through SetCell must also be what the Qt model reports for that index.
  EXPECT_EQ(view.model()->data(view.model()->index(1, 4)).toString(), "ret");
  view.DeleteAllRows();
  EXPECT_EQ(view.RowCount(), 0);
  EXPECT_EQ(view.model()->rowCount(), 0);
}

// Replacing 400000 rows must raise exactly one modelReset and no rowsInserted, and the row heights
// must use the Fixed resize mode, so the shown view is not sized row by row; scrolling to the
// bottom makes it lay out the last rows.
TEST(ListViewTest, ReplaceRowsIsOneResetForManyRows) {
  ListView view(CodePage::kUtf8);
  view.resize(693, 428);
  view.show();
  std::vector<ListingRow> rows;
  rows.reserve(400000);
  for (int i = 0; i < 400000; ++i) rows.push_back(MakeRow(i));
  QSignalSpy resets(view.model(), &QAbstractItemModel::modelReset);
  QSignalSpy inserts(view.model(), &QAbstractItemModel::rowsInserted);
  view.ReplaceRows(std::move(rows));
  view.scrollToBottom();
  QApplication::processEvents();
  EXPECT_EQ(resets.count(), 1);
  EXPECT_EQ(inserts.count(), 0);
  EXPECT_EQ(view.RowCount(), 400000);
  // MakeRow(399999) puts "399999:3" in column 3, so this shows the rows kept their order through
  // the move.
  EXPECT_EQ(view.Row(399999).Cell(3), "399999:3");
  EXPECT_EQ(view.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
}

// Each of the five columns must show its header text and pixel width; the grid is on, whole rows
// are selected in extended mode, nothing is editable and the font is the named face at 12 pixels.
TEST(ListViewTest, ColumnsHeadersAndBehaviour) {
  ListView view(CodePage::kUtf8);
  const char* headers[] = {"行号", "内存地址", "机器码(DEC)", "机器码(HEX)", "汇编代码"};
  const int widths[] = {50, 100, 150, 150, 190};
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(view.model()->headerData(c, Qt::Horizontal).toString(),
              QString::fromUtf8(headers[c]));
    EXPECT_EQ(view.columnWidth(c), widths[c]);
  }
  EXPECT_TRUE(view.showGrid());
  EXPECT_EQ(view.selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(view.selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(view.editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_EQ(view.font().family(), "微软雅黑");
  EXPECT_EQ(view.font().pixelSize(), 12);
  view.AppendRow("1");
  // Besides the edit triggers, the model's flags must also deny editing of a cell.
  EXPECT_FALSE(view.model()->flags(view.model()->index(0, 0)) & Qt::ItemIsEditable);
}

// Clicking and double-clicking the centre of every header section must leave the rows in append
// order "3", "1", "2", show no sort indicator, keep sorting off and select nothing.
TEST(ListViewTest, HeaderClicksSortNothing) {
  ListView view(CodePage::kUtf8);
  view.resize(693, 428);
  view.show();
  for (const char* first : {"3", "1", "2"}) view.AppendRow(first);
  QHeaderView* header = view.horizontalHeader();
  for (int c = 0; c < 5; ++c) {
    // The centre is in header viewport coordinates: the section's position plus half its size, at
    // half the header height.
    const QPoint centre(header->sectionViewportPosition(c) + header->sectionSize(c) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, centre);
  }
  EXPECT_EQ(view.Row(0).Cell(0), "3");
  EXPECT_EQ(view.Row(1).Cell(0), "1");
  EXPECT_EQ(view.Row(2).Cell(0), "2");
  EXPECT_EQ(view.model()->data(view.model()->index(0, 0)).toString(), "3");
  EXPECT_FALSE(header->isSortIndicatorShown());
  EXPECT_FALSE(view.isSortingEnabled());
  EXPECT_TRUE(view.selectionModel()->selectedIndexes().isEmpty());
}

// Sizes below zero become 0. Face names are cut by their byte length in the chooser's code page:
// 11 three-byte UTF-8 characters keep 10, which is 30 bytes, and 16 two-byte characters in the
// double-byte page keep 15, also 30 bytes.
TEST(CommonDlgTest, HoldsKindFaceAndSize) {
  CommonDlg chooser(CodePage::kUtf8);
  EXPECT_EQ(chooser.GetKind(), CommonDlg::Kind::kNone);
  chooser.SetKind(CommonDlg::Kind::kFontDialog);
  EXPECT_EQ(chooser.GetKind(), CommonDlg::Kind::kFontDialog);
  chooser.SetPointSize(-5);
  EXPECT_EQ(chooser.PointSize(), 0);
  chooser.SetPointSize(11);
  EXPECT_EQ(chooser.PointSize(), 11);
  chooser.SetFaceName("Fixedsys");
  EXPECT_EQ(chooser.FaceName(), "Fixedsys");
  // Eleven characters of three bytes each: the name is cut to ten, 30 bytes.
  chooser.SetFaceName(QString("字").repeated(11));
  EXPECT_EQ(chooser.FaceName(), QString("字").repeated(10));
  CommonDlg gbk(CodePage::kDoubleByte);
  gbk.SetFaceName(QString("字").repeated(16));  // two bytes each in GBK
  EXPECT_EQ(gbk.FaceName(), QString("字").repeated(15));
}

TEST(CommonDlgTest, SizeConversionsRoundThroughPixels) {
  struct Case {
    int points, dpi, pixels;
  } const cases[] = {{9, 96, 12}, {10, 96, 13}, {11, 96, 15}, {12, 96, 16}, {10, 120, 17}};
  for (const Case& c : cases) {
    EXPECT_EQ(PointsToPixelHeight(c.points, c.dpi), c.pixels) << c.points << "@" << c.dpi;
    EXPECT_EQ(PixelHeightToPoints(c.pixels, c.dpi), c.points) << c.pixels << "@" << c.dpi;
  }
}

// With no kind, Open returns false and shows nothing. With the font dialog kind, a timer reads the
// dialog's starting font, then accepts a new face and size or rejects a change.
TEST(CommonDlgTest, OpenShowsTheFontDialogOnlyForItsKind) {
  CommonDlg chooser(CodePage::kUtf8);
  chooser.SetFaceName("DejaVu Sans");
  chooser.SetPointSize(12);
  EXPECT_FALSE(chooser.Open(nullptr));  // no kind: nothing opens

  chooser.SetKind(CommonDlg::Kind::kFontDialog);
  QFont shown;
  // A zero-delay single shot fires only once the modal dialog's own event loop runs inside Open,
  // so the lambda finds the dialog as the active modal widget.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    shown = dialog->currentFont();
    QFont chosen("DejaVu Sans Mono");
    chosen.setPointSize(14);
    dialog->setCurrentFont(chosen);
    dialog->accept();
  });
  EXPECT_TRUE(chooser.Open(nullptr));
  EXPECT_EQ(shown.family(), "DejaVu Sans");
  EXPECT_EQ(qRound(shown.pointSizeF()), 12);
  EXPECT_EQ(chooser.FaceName(), "DejaVu Sans Mono");
  EXPECT_EQ(chooser.PointSize(), 14);

  // The font is changed and then rejected: Open returns false and the face and size stay those of
  // the last accepted choice.
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->setCurrentFont(QFont("DejaVu Serif"));
    dialog->reject();
  });
  EXPECT_FALSE(chooser.Open(nullptr));
  EXPECT_EQ(chooser.FaceName(), "DejaVu Sans Mono");
  EXPECT_EQ(chooser.PointSize(), 14);
}

// After the substitutions are installed, the name "Fixedsys" is drawn in some other family. The
// dialog must open at that drawn family, while an OK that only changes the size keeps the held
// name "Fixedsys"; choosing another family replaces it.
TEST(CommonDlgTest, OpensAtTheFaceTheEditorDrawsForTheHeldName) {
  InstallFontSubstitutions();
  const QString drawn = QFontInfo(QFont(QStringLiteral("Fixedsys"))).family();
  // If the substitute were the default family, the family check below would pass without showing
  // any substitution.
  ASSERT_NE(drawn, QFontInfo(QFont()).family()) << "the substitute must not be the default";
  CommonDlg chooser(CodePage::kUtf8);
  chooser.SetKind(CommonDlg::Kind::kFontDialog);
  chooser.SetFaceName(QStringLiteral("Fixedsys"));
  chooser.SetPointSize(20);
  QFont shown;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    shown = dialog->currentFont();
    // Only the size changes.
    QFont smaller = shown;
    smaller.setPointSize(14);
    dialog->setCurrentFont(smaller);
    dialog->accept();
  });
  ASSERT_TRUE(chooser.Open(nullptr));
  EXPECT_EQ(shown.family(), drawn);
  EXPECT_EQ(qRound(shown.pointSizeF()), 20);
  EXPECT_EQ(chooser.FaceName(), QStringLiteral("Fixedsys"));
  EXPECT_EQ(chooser.PointSize(), 14);

  // Another face replaces the name.
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->setCurrentFont(QFont(QStringLiteral("DejaVu Serif"), 14));
    dialog->accept();
  });
  ASSERT_TRUE(chooser.Open(nullptr));
  EXPECT_EQ(chooser.FaceName(), QStringLiteral("DejaVu Serif"));
}

// The bar has no size grip; ShowText and Clear set and empty the text that Text reads back.
TEST(StatusBarTest, NoSizeGripAndTextInALabel) {
  StatusBar bar;
  EXPECT_FALSE(bar.isSizeGripEnabled());
  EXPECT_EQ(bar.Text(), "");
  bar.ShowText("无法创建临时目录");
  EXPECT_EQ(bar.Text(), "无法创建临时目录");
  bar.Clear();
  EXPECT_EQ(bar.Text(), "");
}

}  // namespace
}  // namespace quillon
