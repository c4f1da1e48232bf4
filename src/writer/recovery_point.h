// The recovery point of a writer operation. setjmp lives in one small
// function whose frame holds nothing with a destructor; the code that may
// reach libpng's error callback runs in a body below it, which must keep to
// trivially destructible locals as well.
#pragma once

#include <type_traits>

#include "writer/writer.h"

// libpng may be called: both states and the jump buffer exist, and no other
// operation of this record is running (an event handler calling back in
// would move the recovery point under the running operation).
inline bool CanCallLibpng(const PNGWriter& w) {
  return w.PngWrite && w.PngInfo && w.JumpBuffer && !w.Busy;
}

typedef bool (*ProtectedBody)(PNGWriter& w, void* context);

// body(w, context) under the recovery point in w.JumpBuffer. False without
// running body when libpng cannot be called, and when libpng reported an
// error (the error callback jumped back); otherwise body's result.
bool RunProtected(PNGWriter& w, ProtectedBody body, void* context);

// The same for a lambda taking (PNGWriter&) and returning bool.
template <typename Body>
bool Protected(PNGWriter& w, Body&& body) {
  typedef std::remove_reference_t<Body> Closure;
  static_assert(std::is_trivially_destructible<Closure>::value,
                "a longjmp may skip the body's frame");
  return RunProtected(
      w, [](PNGWriter& record, void* context) { return (*static_cast<Closure*>(context))(record); },
      &body);
}
