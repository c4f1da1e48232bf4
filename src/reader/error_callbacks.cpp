#include <csetjmp>
#include <cstring>

#include "host/entry_points.h"
#include "host/services.h"
#include "reader/callbacks.h"
#include "reader/metadata.h"
#include "reader/reader.h"

namespace {

void RaiseEvent(REALeventHandler handler, REALobject owner, png_const_charp message) {
  if (!owner || !handler) return;
  if (!message) {
    handler(owner, nullptr);
    return;
  }
  REALstring text = REALBuildUnicodeString(message, static_cast<int64_t>(strlen(message)), kEncodingASCII);
  handler(owner, text);
  REALUnlockString(text);
}

}  // namespace

// No local with a destructor may live here: this frame is left by longjmp.
void user_error_fn_reader(png_structp png, png_const_charp message) {
  PNGReader* r = static_cast<PNGReader*>(png_get_error_ptr(png));
  if (!r) return;
  RaiseEvent(r->ErrorHandler, r->Owner, LimitErrorText(*r, message));
  // Outside an operation there is no frame to go back to; libpng then ends
  // the call itself (only png_create_read_struct gets here, with its own).
  if (!r->Armed || !r->JumpBuffer) return;
  r->Broken = true;
  longjmp(*static_cast<jmp_buf*>(r->JumpBuffer), 1);
}

void user_warning_fn_reader(png_structp png, png_const_charp message) {
  PNGReader* r = static_cast<PNGReader*>(png_get_error_ptr(png));
  if (!r) return;
  NoteLimitWarning(*r, png, message);
  RaiseEvent(r->WarningHandler, r->Owner, message);
}
