#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QRect>
#include <QString>
#include <QVariant>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class QMenu;

namespace quillon {

// The byte field: a multi-line plain-text box that wraps at any character and never scrolls
// sideways.
//
// A byte set is often one line of several megabytes, which a general text layout lays out
// whole on every change, click or loss of focus. This view keeps the text in one string and
// lays it out on a grid of character cells instead: a character is one or two cells wide
// (two for the full-width forms of a CJK face), so a line of one-cell characters wraps by
// arithmetic and only the rows on screen are ever drawn. Lines holding wider characters keep
// the offsets where their rows start, measured once per change of that line.
class EditBox : public QAbstractScrollArea {
  Q_OBJECT

 public:
  // Every step keeps its old and its new text in the undo history. Once the steps kept there
  // pass this many characters, the older history is dropped before the next step, so that
  // repeated large replacements cannot grow memory without bound; the last step always
  // stays one undo step. One replacement of the largest byte set (about 3.6 M characters
  // each way) fits.
  static constexpr size_t kMaxUndoReplaceChars = size_t{8} << 20;

  explicit EditBox(QWidget* parent = nullptr);

  QString Text() const { return m_text; }
  // Replaces the text and forgets the undo history.
  void SetText(const QString& text);
  // Replaces the whole text as one step that Ctrl+Z takes back.
  void ReplaceText(const QString& text);
  // The bound above, for tests.
  void SetUndoBudget(size_t chars) { m_undoBudget = chars; }

  // The caret and selection, as offsets into Text(); the anchor is the selection's fixed end.
  int CursorPosition() const { return m_caret; }
  int AnchorPosition() const { return m_anchor; }
  bool HasSelection() const { return m_caret != m_anchor; }
  QString SelectedText() const;
  void SetSelection(int anchor, int caret);
  void SelectAll();

  bool IsUndoAvailable() const { return m_undone < m_history.size(); }
  bool IsRedoAvailable() const { return m_undone > 0; }
  void Undo();
  void Redo();
  void Cut();
  void Copy() const;
  void Paste();
  // Replaces the selection with text, as the user typing or pasting it.
  void InsertText(const QString& text);
  // Replaces characters [start, end) as one undo step.
  void ReplaceRange(int start, int end, const QString& text);

  // Layout facts, for tests and assistive technology.
  int RowCount() const { return m_rowStart.empty() ? 0 : static_cast<int>(m_rowStart.back()); }
  int CellsPerRow() const { return m_columns; }
  int RowHeight() const { return m_rowHeight; }
  QRect CharacterRect(int position) const;    // viewport coordinates
  int PositionAt(const QPoint& point) const;  // viewport coordinates
  void EnsureVisible(int position);

  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
  void timerEvent(QTimerEvent* e) override;
  void changeEvent(QEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;
  bool focusNextPrevChild(bool next) override;

 private:
  // One line of text, without its line break.
  struct Line {
    int start = 0;
    int length = 0;
    // The offsets (from start) where each row after the first begins; empty when every
    // character is one cell wide, so that rows start at multiples of the row width.
    std::vector<int> breaks;
    bool narrow = true;
  };
  // One step of the undo history: text `removed` at `position` became `inserted`.
  struct Edit {
    int position = 0;
    QString removed;
    QString inserted;
    int caretBefore = 0;
    int anchorBefore = 0;
    bool typing = false;  // consecutive typed characters join one step
  };
  enum class Move {
    kLeft,
    kRight,
    kWordLeft,
    kWordRight,
    kUp,
    kDown,
    kPageUp,
    kPageDown,
    kRowStart,
    kRowEnd,
    kTextStart,
    kTextEnd
  };

  int CellWidth(int position) const;
  int CharacterLength(int position) const;  // 2 for a surrogate pair
  int Cells(QChar c) const;
  bool IsNarrow(const QChar* begin, const QChar* end) const;
  void MeasureLine(Line& line) const;
  int RowsOf(const Line& line) const;
  int RowOffset(const Line& line, int row) const;  // where row `row` of the line starts
  int RowOfOffset(const Line& line, int offset) const;
  void RebuildRowIndex(size_t first_line);
  void RebuildLines();
  int VisibleRows() const;
  int LineOf(int position) const;
  // The visual row of a position and the line it falls in.
  int RowOf(int position, int* line = nullptr) const;
  // The first position of a visual row, and the position past its last character.
  void RowBounds(int row, int* begin, int* end, int* line = nullptr) const;
  int PositionInRow(int row, qreal x) const;
  qreal XOf(int position) const;  // relative to the text's left edge

  void Replace(int start, int end, const QString& text);
  void ReplaceAll(const QString& text);
  void Record(int start, int end, const QString& text, bool typing);
  void Relayout(bool force = false);
  void UpdateScrollBar();
  void MoveCaret(Move move, bool select);
  void SetCaret(int position, bool select);
  void CaretMoved();
  void RestartBlink();
  void DeleteSelection();
  void SetFontMetrics();
  QMenu* CreateContextMenu();
  void NotifyTextChanged(int start, const QString& removed, const QString& inserted);
  int WordStart(int position) const;
  int WordEnd(int position) const;

  QString m_text;
  std::vector<Line> m_lines;
  // m_rowStart[i]: the first visual row of line i; the last entry is the number of rows.
  std::vector<int64_t> m_rowStart;
  int m_columns = 1;
  qreal m_cellWidth = 8;
  int m_rowHeight = 12;
  int m_ascent = 10;
  bool m_asciiRuns = true;                       // every printable ASCII character is one cell wide
  mutable std::array<uint8_t, 65536> m_cells{};  // 0: not measured yet

  int m_caret = 0;
  int m_anchor = 0;
  qreal m_desiredX = -1;  // kept while moving up and down
  bool m_caretShown = true;
  QBasicTimer m_blink;
  bool m_selecting = false;
  QString m_preedit;

  std::vector<Edit> m_history;
  size_t m_undone = 0;     // steps at the end of m_history that have been undone
  size_t m_undoChars = 0;  // characters that m_history holds
  size_t m_undoBudget = kMaxUndoReplaceChars;
  bool m_mergeTyping = false;  // the next typed character joins the last step

  static constexpr int kMargin = 4;
};

}  // namespace quillon
