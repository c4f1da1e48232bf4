#include <csetjmp>
#include <cstring>

#include "host/entry_points.h"
#include "host/services.h"
#include "writer/callbacks.h"

namespace {

void RaiseWriterEvent(const PNGWriter& w, REALeventHandler handler, png_const_charp message) {
  if (!w.Owner || !handler) return;
  if (!message) {
    handler(w.Owner, nullptr);
    return;
  }
  REALstring text = REALBuildUnicodeString(message, static_cast<int64_t>(strlen(message)), kEncodingASCII);
  handler(w.Owner, text);
  REALUnlockString(text);
}

}  // namespace

void user_error_fn_writer(png_structp png, png_const_charp message) {
  PNGWriter* w = static_cast<PNGWriter*>(png_get_error_ptr(png));
  if (!w) return;
  RaiseWriterEvent(*w, w->ErrorHandler, message);
  // libpng is only ever called under RunProtected, so the jump buffer exists
  // and holds the running operation's recovery point.
  longjmp(*static_cast<jmp_buf*>(w->JumpBuffer), 1);
}

void user_warning_fn_writer(png_structp png, png_const_charp message) {
  PNGWriter* w = static_cast<PNGWriter*>(png_get_error_ptr(png));
  if (!w) return;
  RaiseWriterEvent(*w, w->WarningHandler, message);
}
