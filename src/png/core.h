// What the reader and the writer share over libpng: its two states, the
// recovery point, the stage an image has reached, and the owner with its
// Error and Warning handlers. Each record holds one PNGCore after every
// field the host knows about.
#pragma once

#include <atomic>
#include <cstdint>

#include "png/progress.h"
#include "pngzux/abi.h"

struct png_struct_def;
typedef struct png_struct_def png_struct;
struct png_info_def;
typedef struct png_info_def png_info;

// The events a record's owner may handle.
enum class CoreEvent : uint8_t { kError, kWarning, kProgress };
// The owner's handler of an event as the host answers now (a program adds
// and removes handlers at any moment), or null. The class that owns the
// record gives it; the one-call functions' records have none.
typedef void* (*HandlerLookup)(REALobject owner, CoreEvent event);

// How far an image has come. Stages only move forward; kFailed is last, so
// "at least" comparisons keep a failed reader failed.
enum class Stage : uint8_t {
  kCreated,      // states made; a reader has no source yet
  kSourceOpen,   // reader: libpng has a source to read from
  kInfoStarted,  // png_read_info or png_write_info was entered: never again
  kInfoDone,     // header and the chunks before the image data are done; rows may follow
  kImageData,    // writer: libpng is inside the image data, or an error stopped it there
  kTail,         // reader: png_read_end is running; its errors come as warnings
  kEnded,        // the image end was written, or read
  kFailed,       // reader: libpng reported an error; its state is fit only for destruction
};

// Which host thread is inside one of a record's entries (a preemptive Xojo
// thread may call while another's call runs). Copying and assigning leave
// it alone, so a record's resets never race another thread's check; it
// keeps the owner and its class's handler lookup for that thread's refusal.
struct EntryClaim {
  enum class Taken { kFirst, kNested, kRefused };
  EntryClaim() = default;
  EntryClaim(const EntryClaim&) {}
  EntryClaim& operator=(const EntryClaim&) { return *this; }
  // kFirst: this thread now holds it (Give it back); kNested: this thread
  // already did (a handler calling its own record); kRefused: another does.
  Taken Take();
  void Give();
  std::atomic<uintptr_t> holder{0};
  std::atomic<REALobject> owner{nullptr};
  std::atomic<HandlerLookup> handlers{nullptr};
};

// The owner's Error event with this text, raised on the calling thread for
// a record another thread holds (its handler asked for now, through the
// host's exception handler; what it raised is raised at once, as no libpng
// frame is on this thread): it reads nothing of the record but this.
void RaiseInUseElsewhere(const EntryClaim& claim);

struct PNGCore {
  void* Png;               // png_structp, read or write
  void* Info;              // png_infop
  void* JumpBuffer;        // jmp_buf, heap, zero-filled
  REALobject Owner;        // not counted; nil on the one-call functions' records
  HandlerLookup Handlers;  // asked each time an event is raised
  Stage Now;
  // An operation is running on libpng: an event handler calling back into
  // its own record must not move the recovery point under it.
  bool Busy;
  // Every libpng error leaves the state at kFailed (libpng's read state is
  // not reused after a longjmp; the writer's stage says what broke).
  bool ErrorIsFinal;
  // Optional, set by the record: sees each warning before its event (and
  // may end the operation with png_error, or give the text to raise in its
  // place), and may give an error a text that names its cause; a null text
  // raises no event. The reader's user limits use them.
  const char* (*WarningHook)(PNGCore& core, png_struct* png, const char* message);
  const char* (*ErrorText)(PNGCore& core, const char* message);
  // Progress (png/progress.h): the owner's handler as the running
  // operation found it when it started, the rows counted, and whether the
  // handler (or an exception in any handler) stopped the operation.
  REALprogressHandler ProgressHandler;
  ProgressCounter Progress;
  bool Cancelled;
  // The Error handler is running: a call it makes that is refused raises
  // no Error of its own, or a handler that calls again would never end.
  bool InErrorEvent;
  // What a handler raised, held (one reference) until the entry that ran
  // the operation raises it again, once libpng's frames are gone. Until
  // then no event is raised and libpng is not called.
  REALobject PendingException;
  mutable EntryClaim Claim;
};

// A jump buffer for a zeroed core with this owner and its handlers; false
// when it cannot be made (the libpng states are the record's to make).
bool InitCore(PNGCore& core, REALobject owner, HandlerLookup handlers);
// Destroys whatever the core holds, read or write states alike, and zeroes it.
void ReleaseCore(PNGCore& core, bool reader);

// The owner's Error event with this text, outside libpng's error path;
// nothing while the Error handler itself runs.
void RaiseErrorEvent(PNGCore& core, const char* message);

// Both states and the jump buffer exist, no operation is running, and no
// handler's exception waits to be raised.
inline bool CanCallLibpng(const PNGCore& core) {
  return core.Png && core.Info && core.JumpBuffer && !core.Busy && !core.PendingException;
}

// The owner's handler of event now, or null.
void* HandlerNow(const PNGCore& core, CoreEvent event);
// Runs call(data), a call of a program's handler, through the host's
// exception handler where the host has one. False when the handler raised:
// its exception is then the core's PendingException.
bool CallHandler(PNGCore& core, void (*call)(void*), void* data);
// Raises the pending exception to the program, if any: only once the
// operation has returned (and libpng's frames are gone).
void RaisePendingException(PNGCore& core);

inline void Advance(PNGCore& core, Stage stage) {
  if (core.Now < stage) core.Now = stage;
}

// Keeps the owner alive while an entry runs (a handler added at any moment
// may drop the last reference the program holds, and the record, its jump
// buffer and libpng's state live inside the object); then raises what a
// handler raised during it.
class OwnerHold {
 public:
  explicit OwnerHold(PNGCore& core);
  ~OwnerHold();
  OwnerHold(const OwnerHold&) = delete;
  OwnerHold& operator=(const OwnerHold&) = delete;

 private:
  PNGCore& core_;
  REALobject owner_;
};

// The same words for any record that holds a PNGCore named Core (the reader
// and the writer): its libpng states, whether libpng can be called now,
// and whether the image has ended.
template <typename Record>
png_struct* Png(const Record& r) {
  return static_cast<png_struct*>(r.Core.Png);
}
template <typename Record>
png_info* Info(const Record& r) {
  return static_cast<png_info*>(r.Core.Info);
}
// Both states exist: libpng's info can be asked.
template <typename Record>
bool HasInfo(const Record& r) {
  return r.Core.Png && r.Core.Info;
}
// Both states and a jump buffer exist, and no operation is running on the
// record (an Error or Warning handler may call back into its record: a
// second recovery point would overwrite the first).
template <typename Record>
bool Callable(const Record& r) {
  return CanCallLibpng(r.Core);
}
// Callable, and libpng has not stopped with an error: libpng's state after
// a longjmp is fit for destruction only.
template <typename Record>
bool Ready(const Record& r) {
  return Callable(r) && r.Core.Now != Stage::kFailed;
}
template <typename Record>
bool Ended(const Record& r) {
  return r.Core.Now == Stage::kEnded;
}
