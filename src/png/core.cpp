#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "host/entry_points.h"
#include "host/services.h"
#include "png/core.h"
#include "png/protected_call.h"

namespace {

void RaiseEvent(PNGCore& core, bool error, png_const_charp message) {
  REALeventHandler handler = error ? core.ErrorHandler : core.WarningHandler;
  if (!core.Owner || !handler) return;
  const bool outer = core.InErrorEvent;
  if (error) core.InErrorEvent = true;
  if (!message) {
    handler(core.Owner, nullptr);
  } else {
    REALstring text = REALBuildUnicodeString(message, static_cast<int64_t>(strlen(message)), kEncodingASCII);
    handler(core.Owner, text);
    REALUnlockString(text);
  }
  core.InErrorEvent = outer;
}

}  // namespace

bool InitCore(PNGCore& core, REALobject owner, REALeventHandler error, REALeventHandler warning) {
  core = PNGCore{};
  core.Owner = owner;
  core.ErrorHandler = error;
  core.WarningHandler = warning;
  core.JumpBuffer = calloc(1, sizeof(jmp_buf));
  return core.JumpBuffer != nullptr;
}

void ReleaseCore(PNGCore& core, bool reader) {
  png_structp png = static_cast<png_structp>(core.Png);
  png_infop info = static_cast<png_infop>(core.Info);
  if (png && reader) png_destroy_read_struct(&png, &info, nullptr);
  if (png && !reader) png_destroy_write_struct(&png, &info);
  free(core.JumpBuffer);
  core = PNGCore{};
}

void RaiseErrorEvent(PNGCore& core, const char* message) {
  if (!core.InErrorEvent) RaiseEvent(core, true, message);
}

OwnerHold::OwnerHold(const PNGCore& core)
    : owner_(core.Owner && (core.ErrorHandler || core.WarningHandler || core.OtherEvents) ? core.Owner
                                                                                          : nullptr) {
  if (owner_) REALLockObject(owner_);
}

OwnerHold::~OwnerHold() {
  if (owner_) REALUnlockObject(owner_);
}

bool RunProtected(PNGCore& core, ProtectedBody body, void* context) {
  if (!CanCallLibpng(core)) return false;
  core.Busy = true;
  if (setjmp(*static_cast<jmp_buf*>(core.JumpBuffer)) != 0) {
    core.Busy = false;
    if (core.ErrorIsFinal) core.Now = Stage::kFailed;
    return false;
  }
  bool result = body(context);
  core.Busy = false;
  return result;
}

// No local with a destructor may live here: this frame is left by longjmp.
void CoreErrorCallback(png_structp png, png_const_charp message) {
  PNGCore* core = static_cast<PNGCore*>(png_get_error_ptr(png));
  if (!core) return;
  if (core->ErrorText) message = core->ErrorText(*core, message);
  // What follows a complete image cannot take the image back. A hook that
  // gives no text keeps the error from the program.
  if (message) RaiseEvent(*core, core->Now != Stage::kTail, message);
  // Outside an operation there is no frame to go back to; libpng then ends
  // the call itself (only png_create_*_struct gets here, with its own).
  if (!core->Busy || !core->JumpBuffer) return;
  longjmp(*static_cast<jmp_buf*>(core->JumpBuffer), 1);
}

void CoreWarningCallback(png_structp png, png_const_charp message) {
  PNGCore* core = static_cast<PNGCore*>(png_get_error_ptr(png));
  if (!core) return;
  if (core->WarningHook) message = core->WarningHook(*core, png, message);
  if (message) RaiseEvent(*core, false, message);
}
