#pragma once

#include <QFrame>
#include <QRect>

#include <array>
#include <functional>

class QPushButton;

namespace quillon {

// The drop-down of a colour picker: a grid of preset colours and "其它颜色...". It is a
// popup, so a click outside closes it; Escape closes it too. Neither confirms anything.
class ColourPalette : public QFrame {
  Q_OBJECT

 public:
  static constexpr int kColumns = 8;
  static constexpr int kRows = 5;
  static constexpr int kCount = kColumns * kRows;
  static const std::array<int, kCount>& Presets();  // 0x00BBGGRR

  // current_bgr selects the matching preset, if any, as the keyboard's starting cell.
  ColourPalette(QWidget* owner, int current_bgr);

  // Called after the palette has closed itself.
  std::function<void(int bgr)> on_pick;
  std::function<void()> on_other;

  // Where preset index sits, in this widget's coordinates.
  QRect CellRect(int index) const;
  QPushButton* OtherButton() const { return m_other; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int CellAt(const QPoint& point) const;
  void Pick(int index);
  void MoveCurrent(int delta_column, int delta_row);

  int m_current = 0;
  QPushButton* m_other;
};

}  // namespace quillon
