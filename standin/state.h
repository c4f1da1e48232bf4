// Inside the stand-in host: its state over the reference ledger (ledger.h),
// the objects of each kind, and the entry points it answers.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "ledger.h"
#include "records.h"
#include "standin.h"

namespace standin {
namespace detail {

// Byte offset of a plugin object's instance data; what word 4 receives.
constexpr RBWord kInstanceOffset = 48;

// A handler that raises on its calls-th call from now.
struct RaisingHandler {
  int calls = 1;
  std::string className;
};

// What a raising handler throws: real unwinding through every frame up to
// "REALCallFunctionWithExceptionHandler", which alone catches it.
struct HandlerException {
  REALobject exception;  // one reference, for whoever catches it
};

struct PluginObject : Handle {
  size_t classIndex = 0;
  // Events with a handler now, by name ("Error", "Progress"): attached and
  // removed at any moment, as AddHandler and RemoveHandler do.
  std::set<std::string> handled;
  std::vector<EventRecord> eventLog;
  ProgressReply progressReply;
  std::vector<ProgressRecord> progressLog;
  std::function<void(const EventRecord&)> onEvent;
  // Handlers a program gave with "REALAddEventHandler", called after the
  // event is logged.
  std::map<std::string, void*> programHandlers;
  std::map<std::string, RaisingHandler> raising;
};

struct ExceptionObject : Handle {
  std::string className;
  REALstring message = nullptr;  // also in holds
  RBInteger errorNumber = -1;
};

struct FolderItemObject : Handle {
  std::string path;
};

// How a picture keeps its pixels: what its lock hands out. Bitmap is the
// CoreGraphics-style record, Context a real CoreGraphics bitmap context.
enum class PictureStore { Bitmap, Context, Cairo, Direct2D, Gd };

// Byte positions of a pixel's channels (alpha -1: no alpha byte) and what
// its alpha means.
struct Channels {
  int red, green, blue, alpha;
  bool premultiplied;
  bool gd;  // libgd's 7 bits, 0 opaque to 127 clear
};

struct PictureStyle {
  PictureStore store = PictureStore::Bitmap;
  uint32_t alphaInfo = 5;  // Bitmap, Context: the CGBitmapInfo
  int cairoFormat = 1;     // Cairo
  bool hasAlpha = false;
};

struct PictureObject : Handle {
  int width = 0, height = 0;
  PictureStyle style;
  Channels channels{};
  // Bitmap, Context, Cairo, Direct2D: one block of bytesPerRow * height
  // (+ canary).
  uint8_t* data = nullptr;
  size_t bytesPerRow = 0;
  bool ownPages = true;                       // data's NewPixels was asked for pages of its own
  bool hostThreads = true;                    // and to do its bulk work on the host's own threads
  records::BitmapContext* context = nullptr;  // Bitmap
  void* cgContext = nullptr;                  // Context: the CGContextRef
  void* cairo = nullptr;                      // Cairo: the cairo_t
  // Gd: libgd's image and its row table, one allocation per row.
  void* gd = nullptr;
  uint8_t** rowTable = nullptr;
  int locks = 0;
  int unlockAllowance = 0;  // a failed lock on a host before 2012.0
  bool refuseLock = false;
  int clearCache = 0;
  REALpicture mask = nullptr;  // also in holds
  bool isMask = false;
  // Made to be filled (Host::NewPictureToFill): a row written whole starts
  // from freshPixel, the bytes of a new picture's pixel, not from zero.
  bool toFill = false;
  uint8_t freshPixel[4] = {};
  double horizontalResolution = 72, verticalResolution = 72;  // dots per inch
};

struct GraphicsObject : Handle {
  REALpicture picture = nullptr;  // also in holds
};

struct MemoryBlockObject : Handle {
  uint8_t* bytes = nullptr;
  RBInteger size = 0;
};

enum class ElementType { Color, Integer, Object };

struct ArrayObject : Handle {
  ElementType type = ElementType::Integer;
  std::vector<RBColor> colors;
  std::vector<RBInteger> integers;
  std::vector<REALobject> objects;  // each also in holds
  void* storage = nullptr;          // element storage behind word 7 (old hosts)
  int shrinkAfter = -1;             // reads left before the last element goes
  RBInteger Count() const;
};

struct StringObject : Handle {
  REALstringRecord* record() const { return static_cast<REALstringRecord*>(address); }
  // The record's own count follows the ledger's, as an older host reads it.
  void Counted(int delta) override { record()->refCount += delta; }
  char* bytes = nullptr;  // malloc'd, NUL after the last byte; freed at death
  RBInteger length = 0;
  RBEncoding encoding = kEncodingNone;
};

struct StringDataBuffer {
  char* data = nullptr;
  RBInteger length = 0;
  RBWord tag = 0;  // written into reserved3, tells a record from a stale copy
};

struct RegisteredEvent {
  size_t classIndex;
  size_t eventIndex;
};

struct State : Ledger {
  Host* host = nullptr;
  void* library = nullptr;
  bool loadedOnce = false;  // function pointers die with the library
  // The registered functions can be called (never loaded: registered directly).
  bool Callable() const { return library || !loadedOnce; }
  std::string libraryPath;
  std::set<std::string> disabled;
  std::vector<std::string> queries;
  RBInteger pluginVersion = -1;
  bool recordsRegistered = false;  // the first class, module or method came

  std::vector<ClassInfo> classes;
  std::vector<ModuleInfo> modules;
  std::vector<MethodInfo> globals;
  std::vector<RegisteredEvent> events;  // by global event index
  std::set<std::string> typeTokens;     // what pluginObjectType answers

  // Each raised on the thread that made the call, and taken there.
  struct Raised {
    std::thread::id thread;
    RaisedException exception;
    REALobject object;  // held until taken
  };
  std::vector<Raised> raised;
  std::set<std::string> refusedClasses;

  std::map<RBWord, StringDataBuffer> stringData;  // live records by tag
  RBWord nextStringDataTag = 0x5D000001;

  std::string Describe(const Handle* handle) const override;

  // ---- Makers (one reference for the caller)
  // With handlers of the Error and Warning kind (events) and of Progress,
  // attached before or after the constructor runs as the options say.
  PluginObject* MakePluginObject(size_t classIndex, bool events, bool progress = false);
  // Attaches or removes the handler of the named event; false when the
  // object's class has no such event.
  bool SetHandled(PluginObject* object, const std::string& event, bool handled);
  StringObject* MakeString(const void* bytes, RBInteger count, RBEncoding encoding);
  ExceptionObject* MakeException(const std::string& className);
  // Every pixel fill (colour; other bytes opaque or 255), or without a fill
  // every byte zero, for a caller that writes every row at once.
  PictureObject* MakePicture(int width, int height, const PictureStyle& style,
                             std::optional<Pixel> fill = Pixel{255, 255, 255});
  // What "newPicture" makes on this host.
  PictureStyle NewPictureStyle(uint32_t alphaInfo, bool hasAlpha) const;
  GraphicsObject* MakeGraphics(PictureObject* picture);
  MemoryBlockObject* MakeMemoryBlock(RBInteger size);
  FolderItemObject* MakeFolderItem(const std::string& path);
  ArrayObject* MakeArray(ElementType type);
  void SyncArray(ArrayObject* array);

  // ---- Per-kind parts
  void FreePictureMemory(PictureObject* picture);
  bool CanaryIntact(const uint8_t* end) const;
  void CheckCanaries(Handle* handle, const char* when);
  int ClassIndex(const std::string& name, bool extension) const;
  bool ConvertBytes(const StringObject* source, RBEncoding target, std::string* out, const char* who);

 protected:
  void Dying(Handle* handle) override;
  void Dead(Handle* handle) override;
  void CheckLive(Handle* handle) override;
};

// The state of the current host, or null when there is none.
extern State* gState;

// The entry points the resolver answers, by name; each file adds its own.
using EntryTable = std::map<std::string, void*>;

// An entry point as the resolver answers it: F under the host's lock.
template <auto F>
struct GatedEntry;
template <typename R, typename... A, R (*F)(A...)>
struct GatedEntry<F> {
  static R Call(A... args) {
    std::optional<HostGate> gate;
    if (gState) gate.emplace(gState->gate);
    return F(args...);
  }
};
template <auto F>
void* Gated() {
  return reinterpret_cast<void*>(&GatedEntry<F>::Call);
}
void AddObjectEntries(EntryTable& table);
void AddRegistrationEntries(EntryTable& table);
void AddStringEntries(EntryTable& table);
void AddArrayEntries(EntryTable& table);
void AddMemoryEntries(EntryTable& table);
void AddPictureEntries(EntryTable& table);
const EntryTable& Entries();

// Pixels of a picture in its own layout: colours as stored.
Pixel ReadPixel(const PictureObject* picture, int x, int y);
void WritePixel(PictureObject* picture, int x, int y, Pixel value);
uint8_t* PixelAddress(const PictureObject* picture, int x, int y);

// Event handlers handed out by "GetEventInstance", one per registered event;
// the slot of event n (in registration order, host-wide) is kEventSlotBase + n.
REALeventHandler EventHandler(size_t eventIndex);
constexpr size_t kMaxEvents = 32;
constexpr RBWord kEventSlotBase = 0x0E7E0001;

// Host functions found by declaration.
RBInteger LenB(REALstring string);
void DrawPicture(REALgraphics graphics, REALpicture source, RBInteger x, RBInteger y, RBInteger w,
                 RBInteger h, RBInteger sx, RBInteger sy, RBInteger sw, RBInteger sh);

// AddClassParameter of a module-packaged extension method.
std::string WithClassParameter(const std::string& declaration, const std::string& className);

}  // namespace detail
}  // namespace standin
