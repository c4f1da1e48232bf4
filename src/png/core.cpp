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

struct MessageCall {
  REALeventHandler handler;
  REALobject owner;
  REALstring text;
};

void CallMessageHandler(void* data) {
  const MessageCall& call = *static_cast<MessageCall*>(data);
  call.handler(call.owner, call.text);
}

void RaiseEvent(PNGCore& core, CoreEvent event, png_const_charp message) {
  // After a handler's exception nothing more reaches the program.
  if (core.PendingException) return;
  auto handler = reinterpret_cast<REALeventHandler>(HandlerNow(core, event));
  if (!handler) return;
  const bool outer = core.InErrorEvent;
  if (event == CoreEvent::kError) core.InErrorEvent = true;
  MessageCall call{handler, core.Owner, nullptr};
  if (message)
    call.text = REALBuildUnicodeString(message, static_cast<int64_t>(strlen(message)), kEncodingASCII);
  CallHandler(core, CallMessageHandler, &call);
  REALUnlockString(call.text);
  core.InErrorEvent = outer;
}

// One address per thread, never 0.
uintptr_t ThisThread() {
  static thread_local char token;
  return reinterpret_cast<uintptr_t>(&token);
}

}  // namespace

bool InitCore(PNGCore& core, REALobject owner, HandlerLookup handlers) {
  core = PNGCore{};
  core.Owner = owner;
  core.Handlers = handlers;
  core.Claim.owner.store(owner, std::memory_order_relaxed);
  core.Claim.handlers.store(handlers, std::memory_order_relaxed);
  core.JumpBuffer = calloc(1, sizeof(jmp_buf));
  return core.JumpBuffer != nullptr;
}

void ReleaseCore(PNGCore& core, bool reader) {
  png_structp png = static_cast<png_structp>(core.Png);
  png_infop info = static_cast<png_infop>(core.Info);
  if (png && reader) png_destroy_read_struct(&png, &info, nullptr);
  if (png && !reader) png_destroy_write_struct(&png, &info);
  free(core.JumpBuffer);
  // Only an entry raises it; a record reset inside one has nothing to raise.
  REALUnlockObject(core.PendingException);
  core = PNGCore{};
}

void* HandlerNow(const PNGCore& core, CoreEvent event) {
  return core.Owner && core.Handlers ? core.Handlers(core.Owner, event) : nullptr;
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
  HandlerLookup handlers = claim.handlers.load(std::memory_order_relaxed);
  if (!owner || !handlers) return;
  // A core of this thread's own: the record itself is another thread's.
  PNGCore core{};
  core.Owner = owner;
  core.Handlers = handlers;
  RaiseEvent(core, CoreEvent::kError, msg::kInUseOnAnotherThread);
  RaisePendingException(core);
}

bool CallHandler(PNGCore& core, void (*call)(void*), void* data) {
  REALobject raised = nullptr;
  if (!REALCallFunctionWithExceptionHandler(call, data, &raised)) {
    call(data);  // a host without the entry: as before it existed
    return true;
  }
  if (!raised) return true;
  if (core.PendingException) {
    REALUnlockObject(raised);  // the first one is the one the program sees
  } else {
    core.PendingException = raised;
  }
  core.Cancelled = true;
  return false;
}

void RaisePendingException(PNGCore& core) {
  REALobject exception = core.PendingException;
  if (!exception) return;
  core.PendingException = nullptr;
  RuntimeRaiseException(exception);
  REALUnlockObject(exception);
}

void RaiseErrorEvent(PNGCore& core, const char* message) {
  if (!core.InErrorEvent) RaiseEvent(core, CoreEvent::kError, message);
}

OwnerHold::OwnerHold(PNGCore& core)
    : core_(core), owner_(core.Owner && core.Handlers ? core.Owner : nullptr) {
  if (owner_) REALLockObject(owner_);
}

OwnerHold::~OwnerHold() {
  RaisePendingException(core_);
  if (owner_) REALUnlockObject(owner_);
}

bool RunProtected(PNGCore& core, ProtectedBody body, void* context) {
  if (!CanCallLibpng(core)) return false;
  // Progress as the program handles it now: a handler added since the last
  // operation counts from this one, one removed is called no more.
  core.ProgressHandler = reinterpret_cast<REALprogressHandler>(HandlerNow(core, CoreEvent::kProgress));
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
  if (message)
    RaiseEvent(*core, core->Now == Stage::kTail ? CoreEvent::kWarning : CoreEvent::kError, message);
  // Outside an operation there is no frame to go back to; libpng then ends
  // the call itself (only png_create_*_struct gets here, with its own).
  if (!core->Busy || !core->JumpBuffer) return;
  longjmp(*static_cast<jmp_buf*>(core->JumpBuffer), 1);
}

void CoreWarningCallback(png_structp png, png_const_charp message) {
  PNGCore* core = static_cast<PNGCore*>(png_get_error_ptr(png));
  if (!core) return;
  if (core->WarningHook) message = core->WarningHook(*core, png, message);
  if (message) RaiseEvent(*core, CoreEvent::kWarning, message);
  // A handler's exception ends the operation as a cancel does, with no
  // Error event (none is raised while it is pending).
  if (core->PendingException && core->Busy) png_error(png, msg::kHandlerRaised);
}
