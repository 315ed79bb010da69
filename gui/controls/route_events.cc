#include "controls/route_events.h"

#include <QObject>

#include "controls/color_picker.h"

namespace quillon {

bool RoutePickerEvents(ColorPicker* source, ColorPicker* target) {
  if (source == nullptr || target == nullptr || source == target) return false;
  if (source->window() != target->window()) return false;
  // A route that came back to the source would never reach a handler.
  for (const ColorPicker* step = target; step->m_routed; step = step->m_route_target.data()) {
    if (step->m_route_target.isNull()) break;
    if (step->m_route_target.data() == source) return false;
  }
  source->m_routed = true;
  source->m_route_target = target;
  return true;
}

void RouteEvents(QObject* source, QObject* target) {
  RoutePickerEvents(qobject_cast<ColorPicker*>(source), qobject_cast<ColorPicker*>(target));
}

}  // namespace quillon
