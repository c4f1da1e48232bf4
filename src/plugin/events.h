// The handlers a program has for a class's events, found by the event's
// declaration in the class's own table, never by its position.
#pragma once

#include <cstddef>
#include <cstring>

#include "host/entry_points.h"
#include "plugin/instance.h"
#include "png/core.h"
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

// The handler of a reader's or writer's event on this object as the host
// answers now; the class file's HandlerLookup passes its own table.
template <size_t N>
void* CoreHandlerOf(REALobject self, const REALevent (&events)[N], CoreEvent event) {
  const pngzux::Event& handle = event == CoreEvent::kError     ? pngzux::kErrorEvent
                                : event == CoreEvent::kWarning ? pngzux::kWarningEvent
                                                               : pngzux::kProgressEvent;
  return reinterpret_cast<void*>(EventHandlerOf<REALeventHandler>(self, events, handle));
}
