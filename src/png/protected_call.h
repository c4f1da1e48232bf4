// The one recovery point of every libpng call. setjmp lives in one small
// function whose frame holds nothing with a destructor; the code that may
// reach libpng's error callback runs in a body below it, which must keep to
// trivially destructible locals as well.
#pragma once

#include <png.h>

#include <type_traits>

#include "png/core.h"

typedef bool (*ProtectedBody)(void* context);

// body(context) under the recovery point in core.JumpBuffer. False without
// running body when libpng cannot be called, and when libpng reported an
// error (the error callback jumped back); otherwise body's result.
bool RunProtected(PNGCore& core, ProtectedBody body, void* context);

// The same for a closure returning bool, or nothing (then true when it ran
// through).
template <typename Body>
bool Protected(PNGCore& core, Body&& body) {
  typedef std::remove_reference_t<Body> Closure;
  static_assert(std::is_trivially_destructible<Closure>::value, "a longjmp may skip the body's frame");
  return RunProtected(
      core,
      [](void* context) {
        Closure& closure = *static_cast<Closure*>(context);
        if constexpr (std::is_void_v<decltype(closure())>) {
          closure();
          return true;
        } else {
          return static_cast<bool>(closure());
        }
      },
      &body);
}

// The same on a record's core. A body captures what it uses, the record
// too (the writer's name it r: [&r = w, ...]).
template <typename Record, typename Body>
bool Protected(Record& r, Body&& body) {
  return Protected(r.Core, body);
}

// libpng's error and warning callbacks of both records; the error pointer
// is the record's PNGCore. Error raises the owner's Error event (Warning
// while png_read_end runs) and jumps back to the running operation.
void CoreErrorCallback(png_structp png, png_const_charp message);
void CoreWarningCallback(png_structp png, png_const_charp message);
