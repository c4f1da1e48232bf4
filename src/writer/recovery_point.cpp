/*
 * Runs a callback under a setjmp point, so a longjmp out of it returns false.
 */
#include "writer/recovery_point.h"

#include <csetjmp>

bool RunProtected(PNGWriter& w, ProtectedBody body, void* context) {
  if (!CanCallLibpng(w)) return false;
  w.Busy = true;
  if (setjmp(*static_cast<jmp_buf*>(w.JumpBuffer)) != 0) {
    // The jump skips the reset after body.
    w.Busy = false;
    return false;
  }
  bool result = body(w, context);
  w.Busy = false;
  return result;
}
