/*
 * A multi-line text field drawn on a scroll area's viewport, with its own wrapping layout, caret,
 * selection, undo history, input method support and accessibility interface. The text lives in
 * m_text with every line break stored as '\n'; m_lines holds each line's start and length, whether
 * all its characters take one cell, and the wrap offsets of the other lines, while m_rowStart sums
 * the rows of the lines before each one. Every edit goes through Record, which keeps undo steps,
 * and Replace, which re-measures only the lines it touches and shifts the starts of the lines
 * after them. Characters take one or two cells the width of '0' and rows have a fixed height, so
 * positions, points and rows convert by arithmetic and binary search. Painting, caret blinking and
 * the key, mouse and input method handlers all read these indexes.
 */
#include "controls/edit_box.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QStyleHints>

#include <algorithm>
#include <cmath>

#include "controls/control_palette.h"

namespace quillon {
namespace {

// Line breaks as this field keeps them: "\r\n", "\r" and the Unicode separators become "\n".
QString Normalised(const QString& text) {
  // "\r\n" becomes a single '\n' because a '\r' followed by '\n' is skipped; a lone '\r' or
  // separator is replaced. For example "a\r\nb\rc" becomes "a\nb\nc".
  const auto is_break = [](QChar c) {
    return c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
  };
  // With no break to change, the input is returned unchanged without building a copy.
  if (std::none_of(text.cbegin(), text.cend(), is_break)) return text;
  QString result;
  result.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    result += is_break(c) ? QChar(u'\n') : c;
  }
  return result;
}

// Word moves, word deletes and double-click selection treat letters, digits and '_' as word
// characters.
bool IsWordCharacter(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// What a typed key inserts: printable text, a tab, nothing for control keys.
bool IsTypedText(const QString& text) {
  // Empty text, as from arrow or function keys, is not typed. Tab counts; other control
  // characters, including DEL (0x7F), do not.
  if (text.isEmpty()) return false;
  return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
    return c == u'\t' ||
           (c.unicode() >= 0x20 && c.unicode() != 0x7F && c.category() != QChar::Other_Control);
  });
}

// Clamps in qsizetype before narrowing, so a text size can be clamped and the result always lies
// in [low, high]. Callers pass low no greater than high, as std::clamp needs.
int Clamp(qsizetype value, int low, int high) {
  return static_cast<int>(std::clamp<qsizetype>(value, low, high));
}

// The byte field as assistive technology sees it: its whole text as the value, readable and
// replaceable through the text interfaces.
class EditBoxAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
 public:
  // The accessible object reports the EditableText role for the EditBox it wraps.
  explicit EditBoxAccessible(EditBox* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

  // The text and editable text interfaces are served by this same object; other kinds go to the
  // widget base.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface) {
      return static_cast<QAccessibleEditableTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
  }

  // The Value text is the whole field. Setting it goes through ReplaceText, so the change can be
  // undone.
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return Box()->Text();
    return QAccessibleWidget::text(kind);
  }
  void setText(QAccessible::Text kind, const QString& text) override {
    if (kind == QAccessible::Value) {
      Box()->ReplaceText(text);
    } else {
      QAccessibleWidget::setText(kind, text);
    }
  }

  // QAccessibleTextInterface
  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    // Only selection 0 exists. Its start and end are ordered whichever of anchor and caret comes
    // first, and with no selection both stay 0.
    if (index != 0 || !Box()->HasSelection()) return;
    *start = std::min(Box()->AnchorPosition(), Box()->CursorPosition());
    *end = std::max(Box()->AnchorPosition(), Box()->CursorPosition());
  }
  int selectionCount() const override { return Box()->HasSelection() ? 1 : 0; }
  void addSelection(int start, int end) override { Box()->SetSelection(start, end); }
  // Removing the selection collapses it onto the caret.
  void removeSelection(int index) override {
    if (index == 0) Box()->SetSelection(Box()->CursorPosition(), Box()->CursorPosition());
  }
  void setSelection(int index, int start, int end) override {
    if (index == 0) Box()->SetSelection(start, end);
  }
  int cursorPosition() const override { return Box()->CursorPosition(); }
  void setCursorPosition(int position) override { Box()->SetSelection(position, position); }
  // Start is clamped to [0, size] and end to [start, size], so reversed or out-of-range requests
  // give a shorter or empty string; start 5, end 2 on ten characters returns "".
  QString text(int start, int end) const override {
    const QString all = Box()->Text();
    start = Clamp(start, 0, static_cast<int>(all.size()));
    end = Clamp(end, start, static_cast<int>(all.size()));
    return all.mid(start, end - start);
  }
  int characterCount() const override { return static_cast<int>(Box()->Text().size()); }
  // CharacterRect is in viewport coordinates; accessibility expects screen coordinates, so the top
  // left is mapped to global.
  QRect characterRect(int offset) const override {
    const QRect rect = Box()->CharacterRect(offset);
    return QRect(Box()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    return Box()->PositionAt(Box()->viewport()->mapFromGlobal(point));
  }
  void scrollToSubstring(int start, int /*end*/) override { Box()->EnsureVisible(start); }
  // No attributes are reported: the whole text is one run with an empty attribute string.
  QString attributes(int offset, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    (void)offset;
    return QString();
  }

  // QAccessibleEditableTextInterface
  void deleteText(int start, int end) override { Box()->ReplaceRange(start, end, QString()); }
  // Inserts and replacements pass through ReplaceRange, so they are clamped, normalised and
  // recorded for undo.
  void insertText(int offset, const QString& text) override {
    Box()->ReplaceRange(offset, offset, text);
  }
  void replaceText(int start, int end, const QString& text) override {
    Box()->ReplaceRange(start, end, text);
  }

 private:
  // widget() is the EditBox given to the constructor, so the cast holds.
  EditBox* Box() const { return static_cast<EditBox*>(widget()); }
};

// Qt asks each installed factory by class name; this one answers only for EditBox, and nullptr
// lets other factories or the default handle everything else.
QAccessibleInterface* CreateAccessible(const QString& class_name, QObject* object) {
  if (class_name == QLatin1String(EditBox::staticMetaObject.className()) && object != nullptr) {
    return new EditBoxAccessible(static_cast<EditBox*>(object));
  }
  return nullptr;
}

}  // namespace

EditBox::EditBox(QWidget* parent) : QAbstractScrollArea(parent) {
  // A function-local static is initialised once, so the factory is installed once however many
  // fields are built.
  static const bool accessible_installed = (QAccessible::installFactory(&CreateAccessible), true);
  (void)accessible_installed;

  // Lines wrap at the view width, so there is no horizontal bar. The vertical bar is always on, so
  // the viewport width, and with it the wrap column count, does not change as the text grows past
  // a page.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  // Key compression can merge several typed characters into one key event, which keyPressEvent
  // records as one insert.
  setAttribute(Qt::WA_KeyCompression);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  // Scroll bar units are rows, so one step scrolls one row.
  verticalScrollBar()->setSingleStep(1);

  QFont font(QStringLiteral("新宋体"));
  font.setPixelSize(12);
  font.setWeight(QFont::Normal);
  // Byte sets are plain ASCII and every character is drawn on its own cell.
  font.setStyleStrategy(QFont::PreferNoShaping);
  setFont(font);
  // The metrics are read from the font just set; every cell count and row height depends on them.
  SetFontMetrics();

  setPalette(BlackOnWhiteHidingSelection(palette()));
  // Building from empty text creates one empty line and its row entries, so m_lines is never empty
  // and LineOf and RowBounds always find a line.
  ReplaceAll(QString());
}

// ---------------------------------------------------------------------------------------
// Cells and lines

int EditBox::Cells(QChar c) const {
  // ASCII always takes one cell without measuring. Other characters are measured once per font and
  // cached in m_cells, where 0 means not yet measured. An advance above 1.5 cells counts as two:
  // with 6-pixel cells, a 12-pixel character exceeds 9 and takes 2.
  const char16_t code = c.unicode();
  if (code < 0x80) return 1;
  uint8_t& cells = m_cells[code];
  if (cells == 0) {
    const qreal advance = QFontMetricsF(font()).horizontalAdvance(c);
    cells = advance > 1.5 * m_cellWidth ? 2 : 1;
  }
  return cells;
}

// A high surrogate followed by a low one is one character of two code units; a lone surrogate
// counts as one.
int EditBox::CharacterLength(int position) const {
  if (position + 1 < m_text.size() && m_text[position].isHighSurrogate() &&
      m_text[position + 1].isLowSurrogate()) {
    return 2;
  }
  return 1;
}

int EditBox::CellWidth(int position) const {
  // A surrogate pair takes two cells without being measured.
  if (CharacterLength(position) == 2) return 2;
  return Cells(m_text[position]);
}

// True when every character takes one cell. Such a line needs no stored breaks because it wraps
// every m_columns characters; any surrogate makes the range not narrow.
bool EditBox::IsNarrow(const QChar* begin, const QChar* end) const {
  for (const QChar* c = begin; c != end; ++c) {
    if (c->unicode() < 0x80) continue;
    if (c->isSurrogate() || Cells(*c) != 1) return false;
  }
  return true;
}

// A narrow line keeps no breaks. Otherwise cells are summed and a break is recorded at the offset
// whose character would overflow the row; the x > 0 test lets a character wider than the row sit
// alone on a row. With 5 columns and "ab中中" (cells 1, 1, 2, 2), x reaches 4 and the last character
// breaks at offset 3, giving rows "ab中" and "中".
void EditBox::MeasureLine(Line& line) const {
  line.breaks.clear();
  const QChar* text = m_text.constData() + line.start;
  line.narrow = IsNarrow(text, text + line.length);
  if (line.narrow) return;
  int x = 0;
  for (int i = 0; i < line.length;) {
    const int length = CharacterLength(line.start + i);
    const int cells = CellWidth(line.start + i);
    if (x > 0 && x + cells > m_columns) {
      line.breaks.push_back(i);
      x = 0;
    }
    x += cells;
    i += length;
  }
}

int EditBox::RowsOf(const Line& line) const {
  // A measured line has one more row than it has breaks.
  if (!line.narrow) return static_cast<int>(line.breaks.size()) + 1;
  // A narrow line has length divided by columns, rounded up, and at least one row so an empty line
  // still shows: 12 characters in 5 columns take 3 rows.
  return std::max(1, (line.length + m_columns - 1) / m_columns);
}

int EditBox::RowOffset(const Line& line, int row) const {
  if (row == 0) return 0;
  if (line.narrow) return row * m_columns;
  // breaks[row - 1] is the offset where that row starts, since row 0 starts at 0.
  return line.breaks[static_cast<size_t>(row - 1)];
}

int EditBox::RowOfOffset(const Line& line, int offset) const {
  // The last row is the cap, so an offset at the end of a line whose length is a multiple of the
  // columns stays on that line's last row: length 10 in 5 columns, offset 10 gives 2, capped to 1.
  if (line.narrow) return std::min(offset / m_columns, RowsOf(line) - 1);
  // The number of breaks at or before the offset is the row, so an offset equal to a break begins
  // the next row.
  return static_cast<int>(std::upper_bound(line.breaks.begin(), line.breaks.end(), offset) -
                          line.breaks.begin());
}

void EditBox::RebuildRowIndex(size_t first_line) {
  // m_rowStart has one entry per line plus a final total of all rows. Entries up to first_line are
  // kept and must already be right, which holds when only lines from first_line on have changed.
  m_rowStart.resize(m_lines.size() + 1);
  if (first_line == 0) m_rowStart[0] = 0;
  for (size_t i = first_line; i < m_lines.size(); ++i) {
    m_rowStart[i + 1] = m_rowStart[i] + RowsOf(m_lines[i]);
  }
}

// Each '\n' ends a line and the end of the text ends the last one, so n breaks give n + 1 lines:
// "a\n" gives "a" and an empty line. A line's length leaves out its '\n'.
void EditBox::RebuildLines() {
  m_lines.clear();
  const QChar* text = m_text.constData();
  const int size = static_cast<int>(m_text.size());
  Line line;
  for (int i = 0; i <= size; ++i) {
    if (i < size && text[i] != u'\n') continue;
    line.length = i - line.start;
    MeasureLine(line);
    m_lines.push_back(line);
    line = Line();
    line.start = i + 1;
  }
  RebuildRowIndex(0);
}

int EditBox::LineOf(int position) const {
  // The last line whose start is at or before the position; a position on a '\n' belongs to the
  // line that break ends.
  const auto after = std::upper_bound(m_lines.begin(), m_lines.end(), position,
                                      [](int p, const Line& line) { return p < line.start; });
  return static_cast<int>(after - m_lines.begin()) - 1;
}

int EditBox::RowOf(int position, int* line_index) const {
  const int index = LineOf(position);
  if (line_index != nullptr) *line_index = index;
  const Line& line = m_lines[static_cast<size_t>(index)];
  // The line's first row plus the row within the line gives the position's visual row.
  return static_cast<int>(m_rowStart[static_cast<size_t>(index)]) +
         RowOfOffset(line, position - line.start);
}

void EditBox::RowBounds(int row, int* begin, int* end, int* line_index) const {
  // The final total entry is left out of the search, so the last line with a start at or before
  // the row is found. The row must lie in [0, RowCount()).
  const auto after = std::upper_bound(m_rowStart.begin(), m_rowStart.end() - 1, row);
  const size_t index = static_cast<size_t>(after - m_rowStart.begin()) - 1;
  const Line& line = m_lines[index];
  const int row_in_line = row - static_cast<int>(m_rowStart[index]);
  *begin = line.start + RowOffset(line, row_in_line);
  *end = row_in_line + 1 < RowsOf(line) ? line.start + RowOffset(line, row_in_line + 1)
                                        : line.start + line.length;
  if (line_index != nullptr) *line_index = static_cast<int>(index);
}

qreal EditBox::XOf(int position) const {
  int line_index = 0;
  const int row = RowOf(position, &line_index);
  int begin = 0, end = 0;
  RowBounds(row, &begin, &end);
  // On a narrow line each character is one cell, so x is the character count from the row start
  // times the cell width; otherwise the cells from the row start are summed.
  if (m_lines[static_cast<size_t>(line_index)].narrow) return (position - begin) * m_cellWidth;
  int cells = 0;
  for (int i = begin; i < position; i += CharacterLength(i)) cells += CellWidth(i);
  return cells * m_cellWidth;
}

int EditBox::PositionInRow(int row, qreal x) const {
  int begin = 0, end = 0, line_index = 0;
  RowBounds(row, &begin, &end, &line_index);
  if (m_lines[static_cast<size_t>(line_index)].narrow) {
    // On a narrow line x is rounded to the nearest cell boundary and kept within the row: with
    // 6-pixel cells x = 14 gives 2 and x = 16 gives 3.
    return begin + Clamp(std::lround(x / m_cellWidth), 0, end - begin);
  }
  qreal left = 0;
  for (int i = begin; i < end; i += CharacterLength(i)) {
    const qreal width = CellWidth(i) * m_cellWidth;
    // A point left of a character's middle lands before that character, otherwise the scan moves
    // past it.
    if (x < left + width / 2) return i;
    left += width;
  }
  return end;
}

// ---------------------------------------------------------------------------------------
// Geometry

int EditBox::VisibleRows() const {
  // At least one row, so page moves and the scroll range work even in a very short viewport.
  return std::max(1, (viewport()->height() - kMargin) / m_rowHeight);
}

QRect EditBox::CharacterRect(int position) const {
  position = Clamp(position, 0, static_cast<int>(m_text.size()));
  const int row = RowOf(position);
  const int y = kMargin + (row - verticalScrollBar()->value()) * m_rowHeight;
  // A character covers its own cells; at a line break or the end of the text the rectangle is one
  // cell wide. y is counted from the top visible row, so the rectangle may lie outside the
  // viewport.
  const int cells = position < m_text.size() && m_text[position] != u'\n' ? CellWidth(position) : 1;
  return QRect(kMargin + qRound(XOf(position)), y, qRound(cells * m_cellWidth), m_rowHeight);
}

int EditBox::PositionAt(const QPoint& point) const {
  const int row =
      verticalScrollBar()->value() +
      static_cast<int>(std::floor(static_cast<qreal>(point.y() - kMargin) / m_rowHeight));
  if (row < 0) return 0;
  if (row >= RowCount()) return static_cast<int>(m_text.size());
  return PositionInRow(row, point.x() - kMargin);
}

void EditBox::EnsureVisible(int position) {
  const int row = RowOf(Clamp(position, 0, static_cast<int>(m_text.size())));
  QScrollBar* bar = verticalScrollBar();
  // The view scrolls the least it can: a row above it becomes the top row, a row below it becomes
  // the bottom row.
  if (row < bar->value()) {
    bar->setValue(row);
  } else if (row >= bar->value() + VisibleRows()) {
    bar->setValue(row - VisibleRows() + 1);
  }
}

void EditBox::SetFontMetrics() {
  const QFontMetricsF metrics(font());
  m_cellWidth = metrics.horizontalAdvance(QLatin1Char('0'));
  // The cell width divides widths in Relayout and PositionInRow, so a zero advance is replaced by
  // 1.
  if (m_cellWidth <= 0) m_cellWidth = 1;
  m_rowHeight = std::max(1, QFontMetrics(font()).height());
  m_ascent = QFontMetrics(font()).ascent();
  // Cached cell counts depend on the font, so all are cleared for measuring again.
  m_cells.fill(0);
  // A fixed-pitch face draws a run of ASCII in one call; any other face is placed a
  // character at a time on the cells.
  m_asciiRuns = true;
  for (char16_t c = 0x20; c < 0x7F; ++c) {
    // Any printable ASCII character whose advance differs from '0' by more than 0.01 pixels turns
    // one-call drawing of runs off.
    if (std::abs(metrics.horizontalAdvance(QChar(c)) - m_cellWidth) > 0.01) m_asciiRuns = false;
  }
}

void EditBox::Relayout(bool force) {
  // The usable width is divided into whole cells, at least one: a viewport 2 * kMargin + 400
  // pixels wide with 6-pixel cells has 66 columns.
  const int columns =
      std::max(1, static_cast<int>((viewport()->width() - 2 * kMargin) / m_cellWidth));
  if (columns == m_columns && !force) return;
  // Keep the row at the top of the view at the top.
  int top = 0, unused = 0;
  // The first position of the top visible row is noted before rewrapping, so the view can be
  // scrolled back to the row that now holds it.
  if (RowCount() > 0)
    RowBounds(std::min(verticalScrollBar()->value(), RowCount() - 1), &top, &unused);
  m_columns = columns;
  // Narrow lines keep no breaks and wrap by arithmetic, so only the others are measured again.
  for (Line& line : m_lines) {
    if (!line.narrow) MeasureLine(line);
  }
  RebuildRowIndex(0);
  // The scroll range is updated first, so the new top row is not clamped by the old range.
  UpdateScrollBar();
  verticalScrollBar()->setValue(RowOf(top));
  viewport()->update();
}

void EditBox::UpdateScrollBar() {
  QScrollBar* bar = verticalScrollBar();
  const int visible = VisibleRows();
  bar->setPageStep(visible);
  // The largest value leaves a full page of rows, so the last row can reach the bottom of the
  // view.
  bar->setRange(0, std::max(0, RowCount() - visible));
}

// ---------------------------------------------------------------------------------------
// Text and undo

void EditBox::SetText(const QString& text) {
  // New text starts a new history: nothing before it can be undone and typing does not merge with
  // older steps.
  m_history.clear();
  m_undone = 0;
  m_undoChars = 0;
  m_mergeTyping = false;
  const QString old = m_text;
  ReplaceAll(Normalised(text));
  m_caret = m_anchor = 0;
  verticalScrollBar()->setValue(0);
  // The whole old text is reported removed and the new text inserted, at position 0.
  NotifyTextChanged(0, old, m_text);
}

// Unlike SetText, this goes through Record, so the replacement can be undone.
void EditBox::ReplaceText(const QString& text) {
  ReplaceRange(0, static_cast<int>(m_text.size()), text);
}

void EditBox::ReplaceRange(int start, int end, const QString& text) {
  // Out-of-range ends are clamped and end is kept at least start.
  start = Clamp(start, 0, static_cast<int>(m_text.size()));
  end = Clamp(end, start, static_cast<int>(m_text.size()));
  Record(start, end, Normalised(text), false);
}

void EditBox::InsertText(const QString& text) {
  // The selection, or the empty range at the caret, is replaced.
  const int start = std::min(m_caret, m_anchor);
  const int end = std::max(m_caret, m_anchor);
  Record(start, end, Normalised(text), false);
}

void EditBox::Record(int start, int end, const QString& text, bool typing) {
  // An edit that removes and inserts nothing is not recorded.
  if (start == end && text.isEmpty()) return;
  // Undone steps sit at the back of m_history; a new edit drops them, so they can no longer be
  // redone.
  for (; m_undone > 0; --m_undone) {
    m_undoChars -=
        static_cast<size_t>(m_history.back().removed.size() + m_history.back().inserted.size());
    m_history.pop_back();
  }
  const size_t chars = static_cast<size_t>(end - start) + static_cast<size_t>(text.size());
  // m_undoChars sums removed and inserted characters over the history; when this edit would pass
  // m_undoBudget the whole history is dropped first.
  if (m_undoChars + chars > m_undoBudget) {
    m_history.clear();
    m_undoChars = 0;
  }
  m_undoChars += chars;
  // Typing with nothing removed, right after the end of the previous typed insert, joins it: "a"
  // typed at 5 and then "b" at 6 (5 + 1) become one step inserting "ab", undone at once.
  if (typing && m_mergeTyping && start == end && !m_history.empty() && m_history.back().typing &&
      m_history.back().position + m_history.back().inserted.size() == start) {
    m_history.back().inserted += text;
  } else {
    m_history.push_back(
        Edit{start, m_text.mid(start, end - start), text, m_caret, m_anchor, typing});
  }
  Replace(start, end, text);
  // After any edit the caret sits after the inserted text with no selection.
  m_caret = m_anchor = start + static_cast<int>(text.size());
  // Only a typed edit lets the next one merge; caret moves and selection changes clear this.
  m_mergeTyping = typing;
  CaretMoved();
}

void EditBox::Undo() {
  if (!IsUndoAvailable()) return;
  ++m_undone;
  // m_undone counts steps undone from the back, so after the increment this index is the newest
  // step not yet undone.
  const Edit& edit = m_history[m_history.size() - m_undone];
  // The inserted text is taken out and the removed text put back at the same position.
  Replace(edit.position, edit.position + static_cast<int>(edit.inserted.size()), edit.removed);
  // The caret and anchor return to where they were before the edit, clamped to the restored text.
  m_caret = Clamp(edit.caretBefore, 0, static_cast<int>(m_text.size()));
  m_anchor = Clamp(edit.anchorBefore, 0, static_cast<int>(m_text.size()));
  m_mergeTyping = false;
  CaretMoved();
}

void EditBox::Redo() {
  if (!IsRedoAvailable()) return;
  // The step to redo is read before the decrement, at the same index that Undo used last.
  const Edit& edit = m_history[m_history.size() - m_undone];
  --m_undone;
  Replace(edit.position, edit.position + static_cast<int>(edit.removed.size()), edit.inserted);
  m_caret = m_anchor = edit.position + static_cast<int>(edit.inserted.size());
  m_mergeTyping = false;
  CaretMoved();
}

// Every line is rebuilt. Caret and anchor are only clamped here; callers set their final places.
// No change event is sent; callers do that.
void EditBox::ReplaceAll(const QString& text) {
  m_text = text;
  RebuildLines();
  m_caret = std::min(m_caret, static_cast<int>(m_text.size()));
  m_anchor = std::min(m_anchor, static_cast<int>(m_text.size()));
  UpdateScrollBar();
  viewport()->update();
}

// Replacing the whole text takes the full rebuild. Otherwise only the lines from the one holding
// start to the one holding end are rebuilt, head and tail keeping the narrow state of their old
// lines; the references and offsets are read before m_text and m_lines change.
void EditBox::Replace(int start, int end, const QString& text) {
  const QString removed = m_text.mid(start, end - start);
  if (start == 0 && end == m_text.size()) {
    ReplaceAll(text);
    NotifyTextChanged(start, removed, text);
    return;
  }
  const size_t first = static_cast<size_t>(LineOf(start));
  const size_t last = static_cast<size_t>(LineOf(end));
  const Line& first_line = m_lines[first];
  const Line& last_line = m_lines[last];
  const int head = start - first_line.start;
  const int tail = last_line.start + last_line.length - end;
  // An empty head, or one taken from a narrow line, holds only one-cell characters.
  const bool head_narrow = head == 0 || first_line.narrow;
  const bool tail_narrow = tail == 0 || last_line.narrow;
  const int region_start = first_line.start;
  const int delta = static_cast<int>(text.size()) - (end - start);

  m_text.replace(start, end - start, text);

  // The lines that the region [region_start, end of the last line) now holds. A line made of
  // pieces known to be narrow is narrow; any other is measured.
  std::vector<Line> lines;
  int piece_start = 0;
  const int size = static_cast<int>(text.size());
  Line line;
  line.start = region_start;
  // Each '\n' in the new text ends a line: the first piece joins the head, the last joins the
  // tail. Replacing [2, 4) of "abcdef" with "X\nY" gives "abX" at start 0, length 3, and "Yef" at
  // start 4, length 3, with delta 1.
  for (int i = 0; i <= size; ++i) {
    if (i < size && text[i] != u'\n') continue;
    const bool last_piece = i == size;
    const QChar* piece = text.constData() + piece_start;
    bool narrow = IsNarrow(piece, piece + (i - piece_start));
    // Only the first new line carries the head.
    if (lines.empty()) narrow = narrow && head_narrow;
    if (last_piece) {
      narrow = narrow && tail_narrow;
      // The last new line runs through the tail to the old end of the last line, shifted by the
      // size change.
      line.length = start + size + tail - line.start;
    } else {
      line.length = start + i - line.start;
    }
    line.narrow = narrow;
    // A line built from pieces that are all narrow needs no measuring; any other is measured.
    if (!narrow) MeasureLine(line);
    lines.push_back(line);
    line = Line();
    line.start = start + i + 1;
    piece_start = i + 1;
  }
  const auto first_it = m_lines.begin() + static_cast<std::ptrdiff_t>(first);
  const auto last_it = m_lines.begin() + static_cast<std::ptrdiff_t>(last) + 1;
  const size_t after = first + lines.size();
  // With the same number of lines, the new ones are moved into place, so no elements shift.
  if (static_cast<size_t>(last_it - first_it) == lines.size()) {
    std::move(lines.begin(), lines.end(), first_it);
  } else {
    m_lines.erase(first_it, last_it);
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(first),
                   std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
  }
  if (delta != 0) {
    // Lines after the region keep their layout and only move by the size change.
    for (size_t i = after; i < m_lines.size(); ++i) m_lines[i].start += delta;
  }
  // Lines before first are unchanged, so their row entries, and the entry at first, stay valid.
  RebuildRowIndex(first);
  UpdateScrollBar();
  viewport()->update();
  NotifyTextChanged(start, removed, text);
}

void EditBox::NotifyTextChanged(int start, const QString& removed, const QString& inserted) {
  // Events are built only while accessibility is active; a removal is reported before an insertion
  // at the same start.
  if (!QAccessible::isActive()) return;
  if (!removed.isEmpty()) {
    QAccessibleTextRemoveEvent event(this, start, removed);
    QAccessible::updateAccessibility(&event);
  }
  if (!inserted.isEmpty()) {
    QAccessibleTextInsertEvent event(this, start, inserted);
    QAccessible::updateAccessibility(&event);
  }
}

QString EditBox::SelectedText() const {
  const int start = std::min(m_caret, m_anchor);
  // The selection runs from the smaller of caret and anchor for their distance, empty when they
  // are equal.
  return m_text.mid(start, std::abs(m_caret - m_anchor));
}

void EditBox::SetSelection(int anchor, int caret) {
  m_anchor = Clamp(anchor, 0, static_cast<int>(m_text.size()));
  m_caret = Clamp(caret, 0, static_cast<int>(m_text.size()));
  // Setting a selection ends typing merges, so the next typed text is a new undo step.
  m_mergeTyping = false;
  CaretMoved();
}

void EditBox::SelectAll() { SetSelection(0, static_cast<int>(m_text.size())); }

void EditBox::DeleteSelection() {
  // Replacing the selection with nothing goes through Record, so the deletion can be undone.
  if (HasSelection()) InsertText(QString());
}

void EditBox::Cut() {
  if (!HasSelection()) return;
  Copy();
  DeleteSelection();
}

void EditBox::Copy() const {
  if (HasSelection()) QGuiApplication::clipboard()->setText(SelectedText());
}

void EditBox::Paste() {
  const QString text = QGuiApplication::clipboard()->text();
  // InsertText normalises pasted line breaks and replaces any selection; an empty clipboard
  // changes nothing.
  if (!text.isEmpty()) InsertText(text);
}

// ---------------------------------------------------------------------------------------
// Caret

void EditBox::CaretMoved() {
  // After any caret change the view scrolls to it, the blink restarts so the caret is shown at
  // once, and accessibility and the input method are told.
  EnsureVisible(m_caret);
  RestartBlink();
  viewport()->update();
  if (QAccessible::isActive()) {
    QAccessibleTextCursorEvent event(this, m_caret);
    QAccessible::updateAccessibility(&event);
  }
  if (hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
}

void EditBox::SetCaret(int position, bool select) {
  m_caret = Clamp(position, 0, static_cast<int>(m_text.size()));
  // With select the anchor stays put, so the selection extends to the new caret.
  if (!select) m_anchor = m_caret;
  m_mergeTyping = false;
  CaretMoved();
}

void EditBox::RestartBlink() {
  m_caretShown = true;
  // Each toggle takes half the cursor flash time. Without focus, or with a period of 0, the timer
  // stops and the caret stays in its shown state.
  const int period = QGuiApplication::styleHints()->cursorFlashTime() / 2;
  if (hasFocus() && period > 0) {
    m_blink.start(period, this);
  } else {
    m_blink.stop();
  }
}

int EditBox::WordStart(int position) const {
  while (position > 0 && IsWordCharacter(m_text[position - 1])) --position;
  return position;
}

int EditBox::WordEnd(int position) const {
  while (position < m_text.size() && IsWordCharacter(m_text[position])) ++position;
  return position;
}

void EditBox::MoveCaret(Move move, bool select) {
  const int size = static_cast<int>(m_text.size());
  // Without Shift, a left or right move first collapses a selection onto its edge.
  if (!select && HasSelection() && (move == Move::kLeft || move == Move::kRight)) {
    SetCaret(move == Move::kLeft ? std::min(m_caret, m_anchor) : std::max(m_caret, m_anchor),
             false);
    return;
  }
  const bool vertical =
      move == Move::kUp || move == Move::kDown || move == Move::kPageUp || move == Move::kPageDown;
  // m_desiredX keeps the column across vertical moves, -1 meaning unset: moving down from x 60
  // through an empty row and into a long one lands at x 60 again.
  if (vertical && m_desiredX < 0) m_desiredX = XOf(m_caret);
  const qreal desired_x = m_desiredX;
  int position = m_caret;
  const int row = RowOf(m_caret);
  int begin = 0, end = 0, line_index = 0;
  switch (move) {
    case Move::kLeft:
      if (position > 0) {
        --position;
        // Steps back over both halves of a surrogate pair.
        if (position > 0 && m_text[position].isLowSurrogate() &&
            m_text[position - 1].isHighSurrogate()) {
          --position;
        }
      }
      break;
    case Move::kRight:
      if (position < size) position += CharacterLength(position);
      break;
    case Move::kWordLeft: {
      const int from = position;
      while (position > 0 && m_text[position - 1].isSpace()) --position;
      position = WordStart(position);
      if (position == from && position > 0) --position;
      break;
    }
    case Move::kWordRight: {
      const int from = position;
      position = WordEnd(position);
      while (position < size && m_text[position].isSpace()) ++position;
      if (position == from && position < size) ++position;
      break;
    }
    case Move::kUp:
    case Move::kDown:
    case Move::kPageUp:
    case Move::kPageDown: {
      const int step = move == Move::kUp || move == Move::kDown ? 1 : VisibleRows();
      const int target = move == Move::kUp || move == Move::kPageUp ? row - step : row + step;
      if (target < 0) {
        // Above the first row, Up keeps the caret and PageUp goes to the start of the text; below
        // the last row, Down keeps it and PageDown goes to the end.
        position = move == Move::kPageUp ? 0 : position;
      } else if (target >= RowCount()) {
        position = move == Move::kPageDown ? size : position;
      } else {
        position = PositionInRow(target, desired_x);
      }
      if (move == Move::kPageUp || move == Move::kPageDown) {
        // Page moves also scroll by a page before SetCaret, whose EnsureVisible then keeps the
        // caret in view.
        verticalScrollBar()->setValue(verticalScrollBar()->value() +
                                      (move == Move::kPageUp ? -step : step));
      }
      break;
    }
    case Move::kRowStart:
      RowBounds(row, &begin, &end, &line_index);
      position = begin;
      break;
    case Move::kRowEnd: {
      RowBounds(row, &begin, &end, &line_index);
      const Line& line = m_lines[static_cast<size_t>(line_index)];
      // Not past a wrapped row's last character, which would show the caret on the next row.
      const bool last_row = end == line.start + line.length;
      // On a wrapped row the end offset belongs to the next row, so the caret stops before the
      // row's last character: for row [0, 5) of an 8-character line it goes to 4. An empty row
      // keeps its end.
      position = last_row || end == begin ? end : end - 1;
      break;
    }
    case Move::kTextStart:
      position = 0;
      break;
    case Move::kTextEnd:
      position = size;
      break;
  }
  SetCaret(position, select);
  // The remembered column is put back after SetCaret, so a run of vertical moves keeps aiming at
  // the same x.
  if (vertical) m_desiredX = desired_x;
}

// ---------------------------------------------------------------------------------------
// Events

bool EditBox::event(QEvent* e) {
  if (e->type() == QEvent::ShortcutOverride) {
    // Keys that this field handles are not taken by shortcuts of the window.
    auto* key = static_cast<QKeyEvent*>(e);
    // The keypad flag is ignored, so keypad keys count as plain.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool plain = modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier;
    if ((plain && (IsTypedText(key->text()) || key->key() == Qt::Key_Backspace ||
                   key->key() == Qt::Key_Delete || key->key() == Qt::Key_Home ||
                   key->key() == Qt::Key_End)) ||
        key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut) ||
        key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Undo) ||
        key->matches(QKeySequence::Redo) || key->matches(QKeySequence::SelectAll)) {
      // Accepting the override makes these keys arrive here as key presses instead of firing the
      // window's shortcuts.
      e->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(e);
}

bool EditBox::focusNextPrevChild(bool /*next*/) {
  // Tab is typed into the field, as in any multi-line edit box.
  return false;
}

void EditBox::keyPressEvent(QKeyEvent* e) {
  struct Binding {
    QKeySequence::StandardKey key;
    Move move;
    bool select;
  };
  static constexpr Binding kMoves[] = {
      {QKeySequence::MoveToNextChar, Move::kRight, false},
      {QKeySequence::MoveToPreviousChar, Move::kLeft, false},
      {QKeySequence::MoveToNextWord, Move::kWordRight, false},
      {QKeySequence::MoveToPreviousWord, Move::kWordLeft, false},
      {QKeySequence::MoveToNextLine, Move::kDown, false},
      {QKeySequence::MoveToPreviousLine, Move::kUp, false},
      {QKeySequence::MoveToNextPage, Move::kPageDown, false},
      {QKeySequence::MoveToPreviousPage, Move::kPageUp, false},
      {QKeySequence::MoveToStartOfLine, Move::kRowStart, false},
      {QKeySequence::MoveToEndOfLine, Move::kRowEnd, false},
      {QKeySequence::MoveToStartOfDocument, Move::kTextStart, false},
      {QKeySequence::MoveToEndOfDocument, Move::kTextEnd, false},
      {QKeySequence::SelectNextChar, Move::kRight, true},
      {QKeySequence::SelectPreviousChar, Move::kLeft, true},
      {QKeySequence::SelectNextWord, Move::kWordRight, true},
      {QKeySequence::SelectPreviousWord, Move::kWordLeft, true},
      {QKeySequence::SelectNextLine, Move::kDown, true},
      {QKeySequence::SelectPreviousLine, Move::kUp, true},
      {QKeySequence::SelectNextPage, Move::kPageDown, true},
      {QKeySequence::SelectPreviousPage, Move::kPageUp, true},
      {QKeySequence::SelectStartOfLine, Move::kRowStart, true},
      {QKeySequence::SelectEndOfLine, Move::kRowEnd, true},
      {QKeySequence::SelectStartOfDocument, Move::kTextStart, true},
      {QKeySequence::SelectEndOfDocument, Move::kTextEnd, true},
  };
  // Movement and selection bindings are matched first; any move but a vertical one forgets the
  // remembered column.
  for (const Binding& binding : kMoves) {
    if (e->matches(binding.key)) {
      const bool vertical = binding.move == Move::kUp || binding.move == Move::kDown ||
                            binding.move == Move::kPageUp || binding.move == Move::kPageDown;
      if (!vertical) m_desiredX = -1;
      MoveCaret(binding.move, binding.select);
      return;
    }
  }
  m_desiredX = -1;
  if (e->matches(QKeySequence::Undo)) {
    Undo();
  } else if (e->matches(QKeySequence::Redo)) {
    Redo();
  } else if (e->matches(QKeySequence::Copy)) {
    Copy();
  } else if (e->matches(QKeySequence::Cut)) {
    Cut();
  } else if (e->matches(QKeySequence::Paste)) {
    Paste();
  } else if (e->matches(QKeySequence::SelectAll)) {
    SelectAll();
  } else if (e->matches(QKeySequence::InsertParagraphSeparator) ||
             e->matches(QKeySequence::InsertLineSeparator)) {
    // Enter and Shift+Enter insert a '\n', which is not a typed edit and does not merge.
    InsertText(QStringLiteral("\n"));
  } else if (e->matches(QKeySequence::DeleteStartOfWord)) {
    if (HasSelection()) {
      DeleteSelection();
    } else {
      const int end = m_caret;
      // Selecting back to the word start and recording that range deletes it as one undo step.
      MoveCaret(Move::kWordLeft, true);
      Record(m_caret, end, QString(), false);
    }
  } else if (e->matches(QKeySequence::DeleteEndOfWord)) {
    if (HasSelection()) {
      DeleteSelection();
    } else {
      const int start = m_caret;
      MoveCaret(Move::kWordRight, true);
      Record(start, m_caret, QString(), false);
    }
  } else if (e->key() == Qt::Key_Backspace && !(e->modifiers() & ~Qt::ShiftModifier)) {
    if (HasSelection()) {
      DeleteSelection();
    } else if (m_caret > 0) {
      const int end = m_caret;
      MoveCaret(Move::kLeft, true);
      Record(m_caret, end, QString(), false);
    }
  } else if (e->matches(QKeySequence::Delete)) {
    if (HasSelection()) {
      DeleteSelection();
    } else if (m_caret < m_text.size()) {
      // Delete removes the character at the caret, two code units for a surrogate pair.
      Record(m_caret, m_caret + CharacterLength(m_caret), QString(), false);
    }
  } else if (IsTypedText(e->text()) &&
             !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    const int start = std::min(m_caret, m_anchor);
    const int end = std::max(m_caret, m_anchor);
    Record(start, end, e->text(), true);
  } else {
    // Unhandled keys are ignored so the parent can use them.
    e->ignore();
  }
}

void EditBox::mousePressEvent(QMouseEvent* e) {
  // Left click places the caret, extending the selection with Shift, and starts a drag. Middle
  // click pastes the primary selection at the click where the platform has one. Right click moves
  // the caret only when nothing is selected, so the context menu acts on an existing selection.
  const int position = PositionAt(e->position().toPoint());
  m_desiredX = -1;
  if (e->button() == Qt::LeftButton) {
    SetCaret(position, (e->modifiers() & Qt::ShiftModifier) != 0);
    m_selecting = true;
  } else if (e->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
    const QString text = QGuiApplication::clipboard()->text(QClipboard::Selection);
    SetCaret(position, false);
    if (!text.isEmpty()) InsertText(text);
  } else if (e->button() == Qt::RightButton && !HasSelection()) {
    SetCaret(position, false);
  }
}

void EditBox::mouseMoveEvent(QMouseEvent* e) {
  // Dragging extends the selection only while a left press that started here is held.
  if (!m_selecting || !(e->buttons() & Qt::LeftButton)) return;
  SetCaret(PositionAt(e->position().toPoint()), true);
}

void EditBox::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  m_selecting = false;
  // A selection made with the mouse is also put in the primary selection where the platform has
  // one.
  if (HasSelection() && QGuiApplication::clipboard()->supportsSelection()) {
    QGuiApplication::clipboard()->setText(SelectedText(), QClipboard::Selection);
  }
}

void EditBox::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const int position = PositionAt(e->position().toPoint());
  int start = WordStart(position);
  int end = WordEnd(position);
  // Where there is no word, as on a space or punctuation, the one character after the point is
  // selected.
  if (start == end && end < m_text.size()) end += CharacterLength(end);
  SetSelection(start, end);
}

void EditBox::focusInEvent(QFocusEvent* e) {
  RestartBlink();
  viewport()->update();
  QAbstractScrollArea::focusInEvent(e);
}

void EditBox::focusOutEvent(QFocusEvent* e) {
  m_blink.stop();
  // Losing focus ends any drag, so a later move without a press does not select.
  m_selecting = false;
  viewport()->update();
  QAbstractScrollArea::focusOutEvent(e);
}

void EditBox::timerEvent(QTimerEvent* e) {
  if (e->timerId() != m_blink.timerId()) {
    QAbstractScrollArea::timerEvent(e);
    return;
  }
  m_caretShown = !m_caretShown;
  // Only the caret's cell, widened by a pixel on each side, is repainted.
  viewport()->update(CharacterRect(m_caret).adjusted(-1, 0, 1, 0));
}

void EditBox::changeEvent(QEvent* e) {
  if (e->type() == QEvent::FontChange) {
    // Metrics change with the font, narrow states depend on the new cell widths, so lines are
    // rebuilt and the layout forced even if the column count is the same.
    SetFontMetrics();
    RebuildLines();
    Relayout(true);
  }
  QAbstractScrollArea::changeEvent(e);
}

void EditBox::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  Relayout();
  UpdateScrollBar();
}

// Painting reads the scroll value itself, so scrolling repaints the viewport instead of moving
// pixels.
void EditBox::scrollContentsBy(int /*dx*/, int /*dy*/) { viewport()->update(); }

QMenu* EditBox::CreateContextMenu() {
  auto* menu = new QMenu(this);
  const auto add = [&](const QString& text, QKeySequence::StandardKey key, bool enabled,
                       auto slot) {
    // Each entry's enabled state is taken when the menu is built, from the selection, history and
    // clipboard at that moment.
    QAction* action = menu->addAction(text, this, slot);
    action->setShortcut(key);
    action->setEnabled(enabled);
  };
  const bool has_selection = HasSelection();
  add(QStringLiteral("撤消(&U)"), QKeySequence::Undo, IsUndoAvailable(), [this] { Undo(); });
  add(QStringLiteral("恢复(&R)"), QKeySequence::Redo, IsRedoAvailable(), [this] { Redo(); });
  menu->addSeparator();
  add(QStringLiteral("剪切(&T)"), QKeySequence::Cut, has_selection, [this] { Cut(); });
  add(QStringLiteral("复制(&C)"), QKeySequence::Copy, has_selection, [this] { Copy(); });
  add(QStringLiteral("粘贴(&P)"), QKeySequence::Paste,
      !QGuiApplication::clipboard()->text().isEmpty(), [this] { Paste(); });
  add(QStringLiteral("删除(&D)"), QKeySequence::UnknownKey, has_selection,
      [this] { DeleteSelection(); });
  menu->addSeparator();
  add(QStringLiteral("全选(&A)"), QKeySequence::SelectAll, !m_text.isEmpty(),
      [this] { SelectAll(); });
  return menu;
}

void EditBox::contextMenuEvent(QContextMenuEvent* e) {
  QMenu* menu = CreateContextMenu();
  // The menu deletes itself once closed.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(e->globalPos());
}

void EditBox::inputMethodEvent(QInputMethodEvent* e) {
  const int size = static_cast<int>(m_text.size());
  // A commit replaces the selection, or the replacement range given relative to the caret, clamped
  // to the text, as one non-typing edit.
  if (!e->commitString().isEmpty() || e->replacementLength() > 0) {
    int start = std::min(m_caret, m_anchor);
    int end = std::max(m_caret, m_anchor);
    if (e->replacementLength() > 0 || e->replacementStart() != 0) {
      start = Clamp(m_caret + e->replacementStart(), 0, size);
      end = Clamp(start + e->replacementLength(), start, size);
    }
    Record(start, end, Normalised(e->commitString()), false);
  }
  for (const QInputMethodEvent::Attribute& attribute : e->attributes()) {
    // The input method's selection is applied only when nothing is being composed.
    if (attribute.type == QInputMethodEvent::Selection && e->preeditString().isEmpty()) {
      SetSelection(attribute.start, attribute.start + attribute.length);
    }
  }
  // The composition is kept apart from the text and only drawn at the caret.
  m_preedit = e->preeditString();
  viewport()->update();
  e->accept();
}

QVariant EditBox::inputMethodQuery(Qt::InputMethodQuery query) const {
  // The text around the caret that an input method may read: a window, never the whole text.
  constexpr int kContext = 1024;
  const int size = static_cast<int>(m_text.size());
  // Input methods see at most 1024 characters on each side of the caret, with positions relative
  // to the window start: caret 5000 gives window start 3976 and cursor position 1024.
  const int window_start = std::max(0, m_caret - kContext);
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImHints:
      return static_cast<int>(Qt::ImhMultiLine);
    case Qt::ImFont:
      return font();
    case Qt::ImCursorRectangle:
    case Qt::ImAnchorRectangle: {
      const QRect rect = CharacterRect(query == Qt::ImCursorRectangle ? m_caret : m_anchor);
      // The rectangle is one pixel wide and moved into widget coordinates by the viewport's
      // offset.
      return QRect(rect.topLeft() + viewport()->pos(), QSize(1, rect.height()));
    }
    case Qt::ImCursorPosition:
      return m_caret - window_start;
    case Qt::ImAnchorPosition:
      // The anchor is clamped into the window, at most 2048 characters long.
      return Clamp(m_anchor - window_start, 0, 2 * kContext);
    case Qt::ImAbsolutePosition:
      return m_caret;
    case Qt::ImSurroundingText:
      return m_text.mid(window_start, std::min(size, m_caret + kContext) - window_start);
    case Qt::ImTextBeforeCursor:
      return m_text.mid(window_start, m_caret - window_start);
    case Qt::ImTextAfterCursor:
      return m_text.mid(m_caret, kContext);
    case Qt::ImCurrentSelection:
      return SelectedText();
    case Qt::ImMaximumTextLength:
      return QVariant();
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

// ---------------------------------------------------------------------------------------
// Painting

void EditBox::paintEvent(QPaintEvent* e) {
  QPainter painter(viewport());
  painter.setFont(font());
  const QPalette& colours = palette();
  // The selection is hidden while the field does not have the focus.
  const QPalette::ColorGroup group = hasFocus() ? colours.currentColorGroup() : QPalette::Inactive;
  const QColor text_colour = colours.color(group, QPalette::Text);
  const QColor highlight = colours.color(group, QPalette::Highlight);
  const QColor highlighted_text = colours.color(group, QPalette::HighlightedText);
  const int selection_start = std::min(m_caret, m_anchor);
  const int selection_end = std::max(m_caret, m_anchor);

  const int first = verticalScrollBar()->value();
  const int rows = RowCount();
  // Only rows overlapping the exposed rectangle are painted, counted from the first visible row.
  const int last = std::min(rows, first + (e->rect().bottom() - kMargin) / m_rowHeight + 1);
  const int first_painted = std::max(first, first + (e->rect().top() - kMargin) / m_rowHeight);

  // Draws text[begin, end) from cell x in one colour; runs of one-cell characters of a
  // fixed-pitch face go in one call.
  const auto draw = [&](int begin, int end, qreal x, int baseline, const QColor& colour,
                        bool narrow) {
    painter.setPen(colour);
    if (narrow && m_asciiRuns) {
      QString run = m_text.mid(begin, end - begin);
      for (QChar& c : run) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = u' ';
      }
      painter.drawText(QPointF(kMargin + x, baseline), run);
      return;
    }
    for (int i = begin; i < end; i += CharacterLength(i)) {
      const int length = CharacterLength(i);
      const QChar c = m_text[i];
      if (c.unicode() >= 0x20 && c.unicode() != 0x7F) {
        painter.drawText(QPointF(kMargin + x, baseline), m_text.mid(i, length));
      }
      x += CellWidth(i) * m_cellWidth;
    }
  };

  for (int row = first_painted; row < last; ++row) {
    int begin = 0, end = 0, line_index = 0;
    RowBounds(row, &begin, &end, &line_index);
    const Line& line = m_lines[static_cast<size_t>(line_index)];
    const int top = kMargin + (row - first) * m_rowHeight;
    const int baseline = top + m_ascent;
    // The selection is cut to this row, so each row paints only its own part.
    const int selected_begin = std::clamp(selection_start, begin, end);
    const int selected_end = std::clamp(selection_end, begin, end);
    const qreal x_begin = XOf(selected_begin);
    const qreal x_end = selected_end == begin ? x_begin : XOf(selected_end);
    // A selected line break shows as one selected cell after the line.
    const bool break_selected =
        end == line.start + line.length && selection_start <= end && selection_end > end;
    if (selected_begin < selected_end || break_selected) {
      const qreal right = x_end + (break_selected ? m_cellWidth : 0);
      painter.fillRect(QRectF(kMargin + x_begin, top, right - x_begin, m_rowHeight), highlight);
    }
    // Unselected text before the selection starts at the row's left edge.
    const qreal x_row = 0;
    if (begin < selected_begin)
      draw(begin, selected_begin, x_row, baseline, text_colour, line.narrow);
    if (selected_begin < selected_end) {
      draw(selected_begin, selected_end, x_begin, baseline, highlighted_text, line.narrow);
    }
    if (selected_end < end) draw(selected_end, end, x_end, baseline, text_colour, line.narrow);
  }

  // The caret and any composition are drawn only while the field has focus.
  if (!hasFocus()) return;
  const QRect caret = CharacterRect(m_caret);
  // Composed text is drawn over the caret on the base colour with a line under it, and the caret
  // bar is hidden meanwhile.
  if (!m_preedit.isEmpty()) {
    const QFontMetrics metrics(font());
    const QRect box(caret.left(), caret.top(), metrics.horizontalAdvance(m_preedit), m_rowHeight);
    painter.fillRect(box, colours.color(QPalette::Base));
    painter.setPen(text_colour);
    painter.drawText(QPoint(box.left(), caret.top() + m_ascent), m_preedit);
    painter.drawLine(box.bottomLeft(), box.bottomRight());
  } else if (m_caretShown) {
    // The caret is a one-pixel bar, drawn only in the shown half of the blink.
    painter.fillRect(QRect(caret.left(), caret.top(), 1, m_rowHeight), text_colour);
  }
}

}  // namespace quillon
