// The writer's view of the shared libpng core: its states, and the recovery
// point every writer operation that calls libpng runs under.
#pragma once

#include <png.h>

#include "png/protected_call.h"
#include "writer/writer.h"

inline png_structp Png(const PNGWriter& w) { return static_cast<png_structp>(w.Core.Png); }
inline png_infop Info(const PNGWriter& w) { return static_cast<png_infop>(w.Core.Info); }

inline bool CanCallLibpng(const PNGWriter& w) { return CanCallLibpng(w.Core); }

// WriteEnd has run: no chunk or row may follow.
inline bool Ended(const PNGWriter& w) { return w.Core.Now == Stage::kEnded; }

// body(w) under the record's recovery point: false without running body
// when libpng cannot be called, and when libpng reported an error; otherwise
// body's result.
template <typename Body>
bool Protected(PNGWriter& w, Body&& body) {
  static_assert(std::is_trivially_destructible<std::remove_reference_t<Body>>::value,
                "a longjmp may skip the body's frame");
  PNGWriter* record = &w;
  Body* run = &body;
  return Protected(w.Core, [record, run] { return (*run)(*record); });
}
