#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "host/entry_points.h"
#include "host/messages.h"
#include "host/services.h"
#include "png/core.h"
#include "png/protected_call.h"

namespace {

void CallHandler(REALobject owner, REALeventHandler handler, png_const_charp message) {
  if (!message) {
    handler(owner, nullptr);
  } else {
    REALstring text = REALBuildUnicodeString(message, static_cast<int64_t>(strlen(message)), kEncodingASCII);
    handler(owner, text);
    REALUnlockString(text);
  }
}

void RaiseEvent(PNGCore& core, bool error, png_const_charp message) {
  REALeventHandler handler = error ? core.ErrorHandler : core.WarningHandler;
  if (!core.Owner || !handler) return;
  const bool outer = core.InErrorEvent;
  if (error) core.InErrorEvent = true;
  CallHandler(core.Owner, handler, message);
  core.InErrorEvent = outer;
}

// One address per thread, never 0.
uintptr_t ThisThread() {
  static thread_local char token;
  return reinterpret_cast<uintptr_t>(&token);
}

}  // namespace

bool InitCore(PNGCore& core, REALobject owner, REALeventHandler error, REALeventHandler warning) {
  core = PNGCore{};
  core.Owner = owner;
  core.ErrorHandler = error;
  core.WarningHandler = warning;
  core.Claim.owner.store(owner, std::memory_order_relaxed);
  core.Claim.error.store(error, std::memory_order_relaxed);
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

EntryClaim::Taken EntryClaim::Take() {
  const uintptr_t self = ThisThread();
  uintptr_t expected = 0;
  if (holder.compare_exchange_strong(expected, self, std::memory_order_acquire, std::memory_order_relaxed)) {
    return Taken::kFirst;
  }
  return expected == self ? Taken::kNested : Taken::kRefused;
}

void EntryClaim::Give() { holder.store(0, std::memory_order_release); }

void RaiseInUseElsewhere(const EntryClaim& claim) {
  REALobject owner = claim.owner.load(std::memory_order_relaxed);
  REALeventHandler handler = claim.error.load(std::memory_order_relaxed);
  if (owner && handler) CallHandler(owner, handler, msg::kInUseOnAnotherThread);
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
