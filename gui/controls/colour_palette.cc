/*
 * A popup grid of 40 preset colours, 8 columns by 5 rows, above a "其它颜色..." button. Its current
 * cell starts at the preset matching the owner's colour, or at 0, follows the mouse and wraps
 * under the arrow keys. Enter, Return, Space or a left release on a cell calls Pick. Pick and the
 * button both copy their callback, close the palette, then call the copy.
 */
#include "controls/colour_palette.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "controls/colour_value.h"

namespace quillon {

namespace {

// With 18-pixel cells, 3-pixel gaps and 6-pixel margins, the grid is 165×102 and the palette
// 177×144.
constexpr int kCell = 18;
constexpr int kGap = 3;
constexpr int kMargin = 6;
constexpr int kButtonHeight = 24;

// The last column and row carry no trailing gap, hence the minus kGap.
int GridWidth() { return ColourPalette::kColumns * (kCell + kGap) - kGap; }
int GridHeight() { return ColourPalette::kRows * (kCell + kGap) - kGap; }

}  // namespace

const std::array<int, ColourPalette::kCount>& ColourPalette::Presets() {
  // RGB rows from dark to light, written as 0xRRGGBB and turned into 0x00BBGGRR below.
  static const std::array<int, kCount> presets = [] {
    const std::array<int, kCount> rgb = {
        0x000000, 0x993300, 0x333300, 0x003300, 0x003366, 0x000080, 0x333399, 0x333333,
        0x800000, 0xFF6600, 0x808000, 0x008000, 0x008080, 0x0000FF, 0x666699, 0x808080,
        0xFF0000, 0xFF9900, 0x99CC00, 0x339966, 0x33CCCC, 0x3366FF, 0x800080, 0x969696,
        0xFF00FF, 0xFFCC00, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x00CCFF, 0x993366, 0xC0C0C0,
        0xFF99CC, 0xFFCC99, 0xFFFF99, 0xCCFFCC, 0xCCFFFF, 0x99CCFF, 0xCC99FF, 0xFFFFFF};
    std::array<int, kCount> bgr{};
    for (int i = 0; i < kCount; ++i) {
      const int c = rgb[i];
      bgr[i] = ((c >> 16) & 0xFF) | (c & 0xFF00) | ((c & 0xFF) << 16);
    }
    return bgr;
  }();
  return presets;
}

ColourPalette::ColourPalette(QWidget* owner, int current_bgr)
    : QFrame(owner, Qt::Popup), m_other(new QPushButton(QStringLiteral("其它颜色..."), this)) {
  setObjectName(QStringLiteral("palette"));
  // With WA_DeleteOnClose set, each close ends the palette, so a picker makes a new one for each
  // opening.
  setAttribute(Qt::WA_DeleteOnClose);
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  const auto& presets = Presets();
  // The first exact match wins; a colour that is not among the presets leaves cell 0 current.
  for (int i = 0; i < kCount; ++i) {
    if (presets[i] == current_bgr) {
      m_current = i;
      break;
    }
  }
  const int width = GridWidth() + 2 * kMargin;
  m_other->setAutoDefault(false);
  m_other->setGeometry(kMargin, kMargin + GridHeight() + kMargin, GridWidth(), kButtonHeight);
  setFixedSize(width, kMargin + GridHeight() + kMargin + kButtonHeight + kMargin);
  // The callback is copied before close(), so it does not rely on the member once the palette has
  // closed.
  connect(m_other, &QPushButton::clicked, this, [this] {
    auto other = on_other;
    close();
    if (other) other();
  });
}

// Index 17 is column 1, row 2, so it sits at (6+21, 6+42) = (27, 48), 18×18.
QRect ColourPalette::CellRect(int index) const {
  const int column = index % kColumns;
  const int row = index / kColumns;
  return QRect(kMargin + column * (kCell + kGap), kMargin + row * (kCell + kGap), kCell, kCell);
}

// Gaps, margins and the button area give -1.
int ColourPalette::CellAt(const QPoint& point) const {
  for (int i = 0; i < kCount; ++i) {
    if (CellRect(i).contains(point)) return i;
  }
  return -1;
}

// index must be 0 to kCount-1; the callers pass m_current, or a CellAt result they have checked is
// not negative.
void ColourPalette::Pick(int index) {
  const int bgr = Presets()[index];
  auto pick = on_pick;
  close();
  if (pick) pick(bgr);
}

void ColourPalette::MoveCurrent(int delta_column, int delta_row) {
  // Adding kColumns or kRows before the remainder keeps it non-negative: Left from column 0 gives
  // (0-1+8)%8 = 7, and Up from row 0 gives row 4.
  const int column = (m_current % kColumns + delta_column + kColumns) % kColumns;
  const int row = (m_current / kColumns + delta_row + kRows) % kRows;
  m_current = row * kColumns + column;
  update();
}

void ColourPalette::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  const auto& presets = Presets();
  for (int i = 0; i < kCount; ++i) {
    const QRect cell = CellRect(i);
    painter.fillRect(cell, BgrToQColor(presets[i]));
    painter.setPen(QColor(128, 128, 128));
    painter.drawRect(cell.adjusted(0, 0, -1, -1));
  }
  // The highlight ring sits 2 pixels outside the cell, so it does not cover the colour.
  const QRect current = CellRect(m_current).adjusted(-2, -2, 1, 1);
  painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
  painter.drawRect(current);
}

void ColourPalette::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      close();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      // While the button has focus these keys pick no cell and go on to QFrame::keyPressEvent.
      if (m_other->hasFocus()) break;
      Pick(m_current);
      return;
    case Qt::Key_Left:
      MoveCurrent(-1, 0);
      return;
    case Qt::Key_Right:
      MoveCurrent(1, 0);
      return;
    case Qt::Key_Up:
      MoveCurrent(0, -1);
      return;
    case Qt::Key_Down:
      MoveCurrent(0, 1);
      return;
    default:
      break;
  }
  QFrame::keyPressEvent(event);
}

void ColourPalette::mouseMoveEvent(QMouseEvent* event) {
  const int cell = CellAt(event->position().toPoint());
  // Mouse tracking delivers moves with no button held; moves over gaps leave the current cell as
  // it is.
  if (cell >= 0 && cell != m_current) {
    m_current = cell;
    update();
  }
  QFrame::mouseMoveEvent(event);
}

void ColourPalette::mouseReleaseEvent(QMouseEvent* event) {
  const int cell = CellAt(event->position().toPoint());
  // Releases of other buttons, or off a cell, go to QFrame.
  if (event->button() == Qt::LeftButton && cell >= 0) {
    Pick(cell);
    return;
  }
  QFrame::mouseReleaseEvent(event);
}

}  // namespace quillon
