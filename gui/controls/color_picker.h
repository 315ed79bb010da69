#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include "controls/colour_palette.h"

namespace quillon {

// A drop-down colour button. The user confirms a colour by clicking a preset, by Enter or
// Space in the palette, or by OK in the colour dialog that "其它颜色..." opens; every
// confirmation sets the colour, emits ColourConfirmed and runs the change handler, also when
// the colour is the one already held. Escape, a click outside and Cancel confirm nothing,
// and SetColour from code raises nothing.
class ColorPicker : public QWidget {
  Q_OBJECT

 public:
  using ChangeHandler = std::function<void()>;

  explicit ColorPicker(QWidget* parent = nullptr);

  // 0x00BBGGRR, 0 to 16777215.
  int Colour() const { return m_colour; }
  void SetColour(int bgr);

  // The picker's own handler of its change event. After RouteEvents has routed this picker,
  // a confirmation runs the target's handler instead (the one it has at that moment).
  void SetChangeHandler(ChangeHandler handler);

  // The palette while it is open, else nullptr.
  ColourPalette* OpenPalette() const { return m_palette; }

  QSize sizeHint() const override;

 signals:
  void ColourConfirmed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  friend bool RoutePickerEvents(ColorPicker* source, ColorPicker* target);

  void ShowPalette();
  void ChooseOtherColour();
  void Confirm(int bgr);
  // The picker whose handler this picker's change event runs: itself, or the end of its
  // route; nullptr when the route's target has gone.
  const ColorPicker* HandlerOwner() const;

  int m_colour = 0;
  bool m_pressed = false;
  ChangeHandler m_handler;
  bool m_routed = false;
  QPointer<ColorPicker> m_route_target;
  QPointer<ColourPalette> m_palette;
};

}  // namespace quillon
