/*
 * A drop-down colour button that opens a ColourPalette popup when a left click is released inside
 * it, or on Space, Return, Enter, F4 or Alt+Down. A pick in the palette and OK in its colour
 * dialog both end in Confirm. Confirm stores the colour masked to 24 bits, emits ColourConfirmed,
 * then runs the handler of the picker that HandlerOwner reaches by following m_route_target links.
 * m_palette is a QPointer, so it keeps a second palette from opening and paints the button sunken
 * while the palette is open, and it clears itself once the palette is deleted.
 */
#include "controls/color_picker.h"

#include <QColorDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>

#include <utility>

#include "controls/colour_palette.h"
#include "controls/colour_value.h"

namespace quillon {

namespace {

// The low 24 bits of 0x00BBGGRR; for example, 0x7FFFFFFF & kMaxColour gives 0xFFFFFF.
constexpr int kMaxColour = 0xFFFFFF;
// The strip on the right kept for the down arrow; paintEvent narrows the swatch by this much.
constexpr int kArrowWidth = 14;
// Longer routes than this can only be a mistake; they run nothing.
constexpr int kMaxRouteHops = 64;

}  // namespace

// Strong focus lets Tab or a click give the button focus, so keyPressEvent receives the keys that
// open the palette.
ColorPicker::ColorPicker(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  setAccessibleDescription(BgrToHexName(m_colour));
}

void ColorPicker::SetColour(int bgr) {
  m_colour = bgr & kMaxColour;
  setAccessibleDescription(BgrToHexName(m_colour));
  update();
}

void ColorPicker::SetChangeHandler(ChangeHandler handler) { m_handler = std::move(handler); }

QSize ColorPicker::sizeHint() const { return QSize(104, 24); }

// Follows m_route_target for as long as the picker reached is itself routed. For example, if 0 is
// routed to 1 and 1 is not routed, one hop gives 1. A deleted target gives nullptr, and so does a
// chain that reaches kMaxRouteHops, so a loop of routes runs no handler instead of spinning
// forever.
const ColorPicker* ColorPicker::HandlerOwner() const {
  const ColorPicker* owner = this;
  for (int hops = 0; owner->m_routed; ++hops) {
    if (hops == kMaxRouteHops || owner->m_route_target.isNull()) return nullptr;
    owner = owner->m_route_target.data();
  }
  return owner;
}

// The colour is set and the signal emitted even when no handler is found; only the handler call
// depends on the route.
void ColorPicker::Confirm(int bgr) {
  SetColour(bgr);
  emit ColourConfirmed();
  const ColorPicker* owner = HandlerOwner();
  if (owner == nullptr || !owner->m_handler) return;
  // A copy: the handler may replace itself while it runs.
  const ChangeHandler handler = owner->m_handler;
  handler();
}

// The palette opens below the button in global coordinates. For a 177×144 palette whose button's
// bottom-left is at (1800, 1050) on a screen area with right edge 1919 and bottom edge 1079, x
// becomes 1919-177=1742. Because 1050+144 passes the bottom, the palette opens above the button,
// at the button's top minus 144.
void ColorPicker::ShowPalette() {
  if (m_palette) return;
  auto* palette = new ColourPalette(this, m_colour);
  palette->on_pick = [this](int bgr) { Confirm(bgr); };
  palette->on_other = [this] { ChooseOtherColour(); };
  QPoint place = mapToGlobal(QPoint(0, height()));
  if (const QScreen* screen = this->screen()) {
    const QRect area = screen->availableGeometry();
    if (place.x() + palette->width() > area.right()) place.rx() = area.right() - palette->width();
    if (place.y() + palette->height() > area.bottom()) {
      place.ry() = mapToGlobal(QPoint(0, 0)).y() - palette->height();
    }
  }
  palette->move(place);
  m_palette = palette;
  palette->show();
  palette->setFocus(Qt::PopupFocusReason);
}

// Only Accepted confirms, so Cancel leaves the colour, the signal and the handler untouched; the
// chosen QColor is turned back into 0x00BBGGRR.
void ColorPicker::ChooseOtherColour() {
  QColorDialog dialog(BgrToQColor(m_colour), this);
  dialog.setWindowTitle(QStringLiteral("颜色"));
  if (dialog.exec() != QDialog::Accepted) return;
  Confirm(QColorToBgr(dialog.selectedColor()));
}

void ColorPicker::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionButton option;
  option.initFrom(this);
  // The button stays sunken for as long as the palette is open, not only while the mouse is held.
  if (m_pressed || m_palette)
    option.state |= QStyle::State_Sunken;
  else
    option.state |= QStyle::State_Raised;
  style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);

  // For the 104×24 size hint this gives a swatch at (5,5), 80×14; its outline is drawn one pixel
  // in, so the pen stays inside the swatch.
  const QRect inner = rect().adjusted(5, 5, -(5 + kArrowWidth), -5);
  painter.fillRect(inner, BgrToQColor(m_colour));
  painter.setPen(
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  painter.drawRect(inner.adjusted(0, 0, -1, -1));

  QStyleOption arrow;
  arrow.initFrom(this);
  arrow.rect = QRect(rect().right() - 4 - kArrowWidth, 0, kArrowWidth, height());
  style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, this);

  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = rect().adjusted(3, 3, -3, -3);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
  }
}

void ColorPicker::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  m_pressed = true;
  update();
}

void ColorPicker::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  // A click counts only if the press began on the button and the release lands inside it;
  // m_pressed is cleared on every left release.
  const bool clicked = m_pressed && rect().contains(event->position().toPoint());
  m_pressed = false;
  update();
  if (clicked) ShowPalette();
}

void ColorPicker::keyPressEvent(QKeyEvent* event) {
  // The switch keys on the key alone, so Alt+Down is tested apart from it; plain Down falls
  // through to QWidget.
  const bool alt_down = event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier);
  switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F4:
      ShowPalette();
      return;
    default:
      if (alt_down) {
        ShowPalette();
        return;
      }
      // Other keys go to QWidget, so Tab and the like still move focus.
      QWidget::keyPressEvent(event);
  }
}

}  // namespace quillon
