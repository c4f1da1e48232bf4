// The writer's view of the shared libpng core: its states, and the recovery
// point every writer operation that calls libpng runs under.
#pragma once

#include <png.h>

#include "png/protected_call.h"
#include "writer/callbacks.h"
#include "writer/writer.h"

inline png_structp Png(const PNGWriter& w) { return static_cast<png_structp>(w.Core.Png); }
inline png_infop Info(const PNGWriter& w) { return static_cast<png_infop>(w.Core.Info); }

inline bool CanCallLibpng(const PNGWriter& w) { return CanCallLibpng(w.Core); }

// False while an operation of the writer is running: a call from one of its
// own event handlers (a row written from Progress) would write into the
// middle of it. Such a call raises Error and is refused.
inline bool RefuseBusy(PNGWriter& w) {
  if (!w.Core.Busy) return true;
  RaiseErrorEvent(w.Core, kWriterBusy);
  return false;
}

// libpng can be called now; a call from the writer's own event handler
// raises Error.
inline bool Callable(PNGWriter& w) { return RefuseBusy(w) && CanCallLibpng(w); }

// WriteInfo has begun: the header and the chunks before the image data
// are fixed (they are written, or a failure left them half written).
inline bool InfoFixed(const PNGWriter& w) { return w.Core.Now >= Stage::kInfoStarted; }

// WriteEnd has run: no chunk or row may follow.
inline bool Ended(const PNGWriter& w) { return w.Core.Now == Stage::kEnded; }

// body(w) under the record's recovery point: false without running body
// when libpng cannot be called (with Error when the writer is busy), and
// when libpng reported an error; otherwise body's result.
template <typename Body>
bool Protected(PNGWriter& w, Body&& body) {
  static_assert(std::is_trivially_destructible<std::remove_reference_t<Body>>::value,
                "a longjmp may skip the body's frame");
  if (!RefuseBusy(w)) return false;
  PNGWriter* record = &w;
  Body* run = &body;
  return Protected(w.Core, [record, run] { return (*run)(*record); });
}

// Raises Error with message through libpng's error path and returns false:
// the refusals of calls that need no libpng call of their own.
inline bool RefuseWithError(PNGWriter& w, const char* message) {
  return Protected(w, [message](PNGWriter& r) {
    png_error(Png(r), message);
    return false;
  });
}
