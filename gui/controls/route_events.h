#pragma once

class QObject;

namespace quillon {

class ColorPicker;

// From now on the source's change event runs the handler that the target has at the moment
// of each event, and the source's own handler no longer runs. Both must be colour pickers
// in the same window, distinct, and the route must not lead back to the source; otherwise
// nothing changes. Only the pickers' change event can be routed: it is the one event that
// several controls share a handler for.
void RouteEvents(QObject* source, QObject* target);

// The same for two pickers; true when the route was made.
bool RoutePickerEvents(ColorPicker* source, ColorPicker* target);

}  // namespace quillon
