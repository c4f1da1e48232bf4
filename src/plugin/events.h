// The handlers a program has for a class's events, found by the event's
// declaration in the class's own table, never by its position.
#pragma once

#include <cstddef>
#include <cstring>

#include "host/entry_points.h"
#include "png/progress.h"
#include "plugin/instance.h"
#include "pngzux/declarations.h"

// The handler of event on this object as the host answers now, as the
// handler type the event's declaration has; null when there is none (or
// the table has no such event).
template <typename Handler, size_t N>
Handler EventHandlerOf(REALobject self, const REALevent (&events)[N], const pngzux::Event& event) {
  for (const REALevent& entry : events) {
    if (strcmp(entry.declaration, event.declaration) != 0) continue;
    REALeventHandler handler = GetEventInstance(self, EventHostSlot(entry));
    return reinterpret_cast<Handler>(reinterpret_cast<void*>(handler));
  }
  return nullptr;
}

// The handlers of what the reader and the writer raise.
struct CoreHandlers {
  REALeventHandler error;
  REALeventHandler warning;
  REALprogressHandler progress;
};

// Their handlers on this object as the host answers now.
template <size_t N>
CoreHandlers CoreHandlersOf(REALobject self, const REALevent (&events)[N]) {
  return {EventHandlerOf<REALeventHandler>(self, events, pngzux::kErrorEvent),
          EventHandlerOf<REALeventHandler>(self, events, pngzux::kWarningEvent),
          EventHandlerOf<REALprogressHandler>(self, events, pngzux::kProgressEvent)};
}
