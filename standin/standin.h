// The stand-in host: plays Xojo for tests and tools. It loads the built
// plugin (dlopen, LoadLibraryW), calls REALPluginMain with its resolver, reads the
// declaration tables the way a host does, and calls the registered
// functions. It is strict: a reference leaked or released twice, a released
// string read, a write past a picture or memory block, an exception nobody
// looked at, all become problems that Problems() reports.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "call_fits.h"
#include "pngzux/abi.h"
#include "pngzux/handles.h"

namespace standin {
namespace detail {
struct State;
struct PictureObject;
}  // namespace detail

// One picture's rows for bulk work, the picture looked up once: its calls
// may run on several threads at once, each on rows of its own. Valid while
// the picture lives; made by Host::Rows. Rows are as Host::WriteRow and the
// others below describe.
class PictureRows {
 public:
  void Write(int y, const uint8_t* pixels, int channels) const;
  void Read(int y, uint8_t* out, int channels) const;  // 3 or 4
  void WriteMask(int y, const uint8_t* pixels, int channels) const;
  void ReadMask(int y, uint8_t* out, int channels) const;
  explicit operator bool() const { return picture_ != nullptr; }

 private:
  friend class Host;
  PictureRows(detail::State* state, detail::PictureObject* picture) : state_(state), picture_(picture) {}
  uint8_t* Row(int y, int channels, const char* who) const;  // null after a problem
  detail::State* state_;
  detail::PictureObject* picture_;  // null for a handle that is no live picture
};

enum class HostKind { Desktop, Console, Web };
// What a desktop host's pictures are: Linux's cairo image surfaces (kind 12),
// Windows' premultiplied BGRA buffers (kind 14), macOS' real CoreGraphics
// bitmap contexts (kind 8, only on macOS), or the stand-in's CoreGraphics-
// style record (kind 8 on every platform, read through the unit tests' own
// getters: every layout a context may have, refused ones included).
enum class DesktopPictures { Cairo, Direct2D, CoreGraphics, BitmapContext };
#if defined(_WIN32)
constexpr DesktopPictures kPlatformDesktopPictures = DesktopPictures::Direct2D;
#elif defined(__APPLE__)
constexpr DesktopPictures kPlatformDesktopPictures = DesktopPictures::BitmapContext;
#else
constexpr DesktopPictures kPlatformDesktopPictures = DesktopPictures::Cairo;
#endif
// Cairo pictures are Linux's, real bitmap contexts macOS'.
constexpr bool kHasCairoPictures = kPlatformDesktopPictures == DesktopPictures::Cairo;
constexpr bool kHasBitmapContexts = kPlatformDesktopPictures == DesktopPictures::BitmapContext;

// When NewObject attaches its handlers: before the constructor runs, or
// after it, as a program's AddHandler after New does.
enum class Attach { BeforeNew, AfterNew };

// Whether a raising handler's C++ exception can cross the plugin's frames
// to the host's exception handler: not on 32-bit Windows, where each DLL
// keeps its own static libgcc and its DWARF unwind tables with it, so the
// stand-in's unwinder cannot see the plugin's frames (and ends the process).
#if defined(_WIN32) && !defined(_WIN64)
constexpr bool kHandlersCanRaise = false;
#else
constexpr bool kHandlersCanRaise = true;
#endif

struct HostOptions {
  double version = 2019.1;  // "REALGetRBVersion"
  bool hasVersion = true;   // false: "REALGetRBVersion" is missing
  HostKind kind = HostKind::Desktop;
  // The platform's own desktop pictures, as its real host gives them.
  DesktopPictures desktopPictures = kPlatformDesktopPictures;
  // Pixel layout of CoreGraphics-style pictures made by "newPicture":
  // bitmap-context alpha info 1 to 6 (CoreGraphics numbering; 0 and 7 may be
  // set to see them refused), with CoreGraphics' byte order bits where
  // wanted (0x2000 32-bit little-endian, 0x4000 32-bit big-endian), and
  // HasAlphaChannel (of every kind). Real bitmap contexts take the layout a
  // Mac host's have instead: premultiplied first with an alpha channel, none
  // skip first without, both 32-bit little-endian (B, G, R, A in memory).
  uint32_t newPictureAlphaInfo = 5;
  bool newPictureHasAlpha = false;
  // What CoreGraphics-style records report as bits per pixel (the pixels are
  // always 4 bytes): set it to see a context of another depth refused.
  size_t bitsPerPixel = 32;
  // cairo_format_t of cairo pictures; -1: ARGB32 with an alpha channel,
  // RGB24 without.
  int cairoFormat = -1;
  Attach attach = Attach::BeforeNew;
  // Pictures hold their resolution as the SDK's example sets it, an
  // Integer; a host whose pictures take only a Double (and refuse
  // "REALSetPropValueInteger" for it) when true.
  bool doubleResolution = false;
  // Large pictures on pages of their own with an inaccessible page behind,
  // so that a write past one stops there (tests). Off, they come from
  // malloc like small ones, canaries kept: mapping and unmapping pages takes
  // a lock of the whole process, which host threads making many pictures at
  // once would queue on (the tool's batch mode).
  bool guardPages = true;
  // The host's own threads for its bulk work on large pictures (filling a
  // new one, giving its pages back), kept for the whole run. Off: a host
  // without threads of its own, whose calling thread does that work.
  bool hostThreads = true;
};

// A registered declaration entry as the host read it.
struct MethodInfo {
  std::string declaration;
  void* function = nullptr;
  void* setter = nullptr;
  RBWord flags = 0;
};
struct PropertyInfo {
  std::string group;  // a missing group is a problem: hosts expect "" at least
  std::string name, type;
  RBWord flags = 0;
  void* getter = nullptr;  // kStandardAccess for standard access
  void* setter = nullptr;
  RBInteger param = 0;
};
struct ConstantInfo {
  std::string declaration;
  RBWord flags = 0;
};
struct EventInfo {
  std::string declaration;
  RBWord hostSlot = 0;  // the slot value the host assigned
};
struct ClassInfo {
  std::string name;
  RBWord version = 0;  // class-definition version the record carried
  const void* record = nullptr;
  RBInteger dataSize = 0;
  RBWord flags = 0;
  RBWord instanceOffset = 0;  // what the host wrote into word 4
  bool extension = false;     // registered with "PluginRegisterClassExtension"
  void (*constructor)(REALobject) = nullptr;
  void (*destructor)(REALobject) = nullptr;
  std::vector<PropertyInfo> properties, sharedProperties;
  std::vector<MethodInfo> methods, sharedMethods;
  std::vector<ConstantInfo> constants;
  std::vector<EventInfo> events;
  // Raw words 16 and 17 of the record as read (0 in the older layout).
  RBWord word16 = 0, word17 = 0;
};
struct ModuleInfo {
  std::string name;
  RBWord version = 0;
  std::vector<MethodInfo> methods;
};

struct RaisedException {
  std::string className;
  bool hasMessage = false;  // "Message" was set to a non-null string
  std::string message;
  RBEncoding messageEncoding = 0;
  RBInteger errorNumber = -1;  // -1: "ErrorNumber" never set
};

struct EventRecord {
  std::string event;  // "Error" or "Warning"
  bool hasMessage = false;
  std::string message;
  RBEncoding encoding = 0;
};

// One call of a Progress handler.
struct ProgressRecord {
  RBInteger done, total;
  bool answer;  // what the handler returned
};

// What a "Progress(done as Integer, total as Integer) as Boolean" handler
// answers; true cancels.
typedef std::function<bool(RBInteger done, RBInteger total)> ProgressReply;

struct Pixel {
  uint8_t red, green, blue;
};

class Host {
 public:
  explicit Host(HostOptions options = {});
  ~Host();  // unloads the plugin; the host's memory lives until here
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // The host whose entry points the resolver answers. One host at a time:
  // making a second while one is alive is a problem of the new host.
  static Host* Current();
  // The resolver handed to REALPluginMain (tests of internal helpers set
  // gResolver to it directly).
  static REALResolver Resolver();
  HostOptions& Options() { return options_; }

  // ---- Loading
  // Loads the library (dlopen, LoadLibraryW), then REALPluginMain(resolver). False (and a problem) when
  // the library or its entry is missing.
  bool Load(const std::string& path = PNGZUX_PLUGIN_PATH);
  void Unload();  // closes it; checks the library really went away
  bool Loaded() const;
  // The resolver answers null for a switched-off entry point.
  void DisableEntry(const std::string& name);
  void EnableEntry(const std::string& name);
  // Names the plugin asked the resolver for, in order (with repeats).
  const std::vector<std::string>& ResolverQueries() const;
  // The version passed to "RegisterPluginVersion" (-1 if never called).
  RBInteger RegisteredPluginVersion() const;

  // ---- What the plugin registered
  const ClassInfo* FindClass(const std::string& name) const;  // classes
  const ClassInfo* FindExtension(const std::string& name) const;
  const ModuleInfo* FindModule(const std::string& name) const;
  const std::vector<ClassInfo>& Classes() const;  // in registration order, extensions too
  const std::vector<ModuleInfo>& Modules() const;
  const std::vector<MethodInfo>& GlobalMethods() const;  // "PluginRegisterMethod"

  // ---- Objects of plugin classes
  // Allocates the object (instance data zeroed at the registered offset),
  // with Error/Warning handlers attached when events is true (before or
  // after the constructor runs, as the options' attach says), and runs the
  // constructor. One reference for the test.
  // A Progress handler only with progress: a program implements that event
  // only when it shows progress (and a writer then keeps to one thread).
  REALobject NewObject(const std::string& className, bool events = true, bool progress = false);
  void* InstanceData(REALobject object) const;
  std::string ClassOf(REALobject object) const;
  // References held by the test: Release drops one; Adopt hands one the
  // test got from the plugin to the host, to be dropped at Finish().
  void Release(REALobject object);
  void Release(REALstring string);
  template <typename T>
  T Adopt(T ref) {
    AdoptReference(reinterpret_cast<void*>(ref));
    return ref;
  }
  void AdoptReference(void* ref);
  RBInteger RefCount(REALobject object) const;
  RBInteger RefCount(REALstring string) const;
  bool IsAlive(REALobject object) const;
  bool IsAlive(REALstring string) const;

  // ---- Calls, found by declaration text exactly as registered
  void* FindMethod(REALobject object, const std::string& declaration) const;
  void* FindSharedMethod(const std::string& className, const std::string& declaration) const;
  // A global method registered one by one, or in any module.
  void* FindGlobal(const std::string& declaration) const;
  // A FolderItem extension method by its plain declaration (as in a class
  // extension); in a module it is found under its rewritten form.
  void* FindExtensionMethod(const std::string& declaration) const;
  template <pngzux::detail::MethodKind K, typename S>
  void* FindMethod(REALobject object, const pngzux::detail::MethodHandle<K, S>& method) const {
    static_assert(K == pngzux::detail::MethodKind::Instance, "not an instance method");
    return FindMethod(object, std::string(method.declaration));
  }
  template <pngzux::detail::MethodKind K, typename S>
  void* FindSharedMethod(const std::string& className,
                         const pngzux::detail::MethodHandle<K, S>& method) const {
    static_assert(K == pngzux::detail::MethodKind::Shared, "not a shared method");
    return FindSharedMethod(className, std::string(method.declaration));
  }
  template <pngzux::detail::MethodKind K, typename S>
  void* FindGlobal(const pngzux::detail::MethodHandle<K, S>& method) const {
    static_assert(K == pngzux::detail::MethodKind::Global, "not a global method");
    return FindGlobal(std::string(method.declaration));
  }
  template <pngzux::detail::MethodKind K, typename S>
  void* FindExtensionMethod(const pngzux::detail::MethodHandle<K, S>& method) const {
    static_assert(K == pngzux::detail::MethodKind::Extension, "not an extension method");
    return FindExtensionMethod(std::string(method.declaration));
  }

  // Each takes a handle of pngzux/declarations.h, whose signature the
  // arguments must fit (see CallFits); R, when given, must be its result.
  // A call that does not fit is no candidate, so it fails to compile.
  template <typename R = FromHandle, typename Signature, typename... A,
            typename = std::enable_if_t<CallFits<Signature, R, REALobject, A...>>>
  auto Call(REALobject object, const pngzux::Method<Signature>& method, A... args) {
    auto f =
        reinterpret_cast<Signature*>(Require(FindMethod(object, method.declaration), method.declaration));
    return f(object, args...);
  }
  template <typename R = FromHandle, typename Signature, typename... A,
            typename = std::enable_if_t<CallFits<Signature, R, A...>>>
  auto CallShared(const std::string& className, const pngzux::SharedMethod<Signature>& method, A... args) {
    auto f = reinterpret_cast<Signature*>(
        Require(FindSharedMethod(className, method.declaration), method.declaration));
    return f(args...);
  }
  template <typename R = FromHandle, typename Signature, typename... A,
            typename = std::enable_if_t<CallFits<Signature, R, A...>>>
  auto CallGlobal(const pngzux::GlobalMethod<Signature>& method, A... args) {
    auto f = reinterpret_cast<Signature*>(Require(FindGlobal(method.declaration), method.declaration));
    return f(args...);
  }
  template <typename R = FromHandle, typename Signature, typename... A,
            typename = std::enable_if_t<CallFits<Signature, R, REALfolderItem, A...>>>
  auto CallExtension(REALfolderItem file, const pngzux::ExtensionMethod<Signature>& method, A... args) {
    auto f =
        reinterpret_cast<Signature*>(Require(FindExtensionMethod(method.declaration), method.declaration));
    return f(file, args...);
  }

  // Properties of plugin objects: standard access reads and writes the field
  // at its offset (RBInteger, bool, or a reference: the host retains what it
  // stores and releases what it replaces); otherwise the getter or setter.
  RBInteger GetInteger(REALobject object, const std::string& property);
  void SetInteger(REALobject object, const std::string& property, RBInteger value);
  bool GetBoolean(REALobject object, const std::string& property);
  void SetBoolean(REALobject object, const std::string& property, bool value);
  // The reference stored in the property (no new reference for the caller).
  REALobject GetObject(REALobject object, const std::string& property);
  REALstring GetString(REALobject object, const std::string& property);
  void SetObject(REALobject object, const std::string& property, REALobject value);
  void SetString(REALobject object, const std::string& property, REALstring value);
  // The same through a property handle, typed by it (a value must fit as a
  // call's argument does).
  template <typename T>
  T Get(REALobject object, const pngzux::Property<T>& property) {
    if constexpr (std::is_same_v<T, RBInteger>)
      return GetInteger(object, property.name);
    else if constexpr (std::is_same_v<T, bool>)
      return GetBoolean(object, property.name);
    else if constexpr (std::is_same_v<T, REALstring>)
      return GetString(object, property.name);
    else
      return GetObject(object, property.name);
  }
  template <typename T, typename A, typename = std::enable_if_t<detail::ArgumentFits<T, A>()>>
  void Set(REALobject object, const pngzux::Property<T>& property, A value) {
    if constexpr (std::is_same_v<T, RBInteger>)
      SetInteger(object, property.name, value);
    else if constexpr (std::is_same_v<T, bool>)
      SetBoolean(object, property.name, value);
    else if constexpr (std::is_same_v<T, REALstring>)
      SetString(object, property.name, value);
    else
      SetObject(object, property.name, value);
  }

  // ---- Strings (one reference for the test)
  REALstring NewString(const std::string& bytes, RBEncoding encoding = kEncodingUTF8);
  std::string Bytes(REALstring string) const;  // a problem if released
  RBEncoding Encoding(REALstring string) const;

  // ---- Arrays (one reference for the test)
  REALarray NewColorArray(const std::vector<RBColor>& values);
  REALarray NewIntegerArray(const std::vector<RBInteger>& values);
  REALarray NewObjectArray(const std::vector<REALobject>& values);  // retains each
  // After n more element reads the array loses its last element (to model
  // a program changing the array while the plugin reads it).
  void ShrinkAfterReads(REALarray array, int n);

  // ---- Memory blocks (one reference for the test). Size 0 has no bytes.
  REALmemoryBlock NewMemoryBlock(RBInteger size);
  uint8_t* BlockBytes(REALmemoryBlock block) const;
  RBInteger BlockSize(REALmemoryBlock block) const;

  // ---- Files (one reference for the test): a path that need not exist.
  // A relative path is taken from the working directory, as a host's
  // FolderItem always has an absolute path.
  REALfolderItem NewFolderItem(const std::string& path);
  // One whose "NativePath" is exactly these bytes, absolute or not (to see
  // the plugin refuse what no real host gives).
  REALfolderItem NewFolderItemAsGiven(const std::string& nativePath);

  // ---- Pictures (one reference for the test)
  // Desktop pictures are of the options' desktopPictures (CoreGraphics-style
  // records in the given alpha-info layout, byte order bits included;
  // alphaInfo 0 takes the host's
  // default); console and web pictures are libgd images whose rows are
  // separate allocations. New pictures are white and opaque.
  REALpicture NewPicture(int width, int height, uint32_t alphaInfo = 0, bool hasAlpha = false);
  // A picture of the host's kind for a caller that writes every row of it
  // at once (a bulk fill, on threads through Rows): its bytes start as zero,
  // not white, so the pages are not filled twice, and each written row ends
  // as that row of a new NewPicture written the same way. Rows left
  // unwritten stay zero.
  REALpicture NewPictureToFill(int width, int height);
  // The picture's rows for bulk work; one that holds nothing (and writes
  // and reads nothing) after a problem, for a handle that is no live picture.
  PictureRows Rows(REALpicture picture);
  // Rows in bulk, left to right, width pixels of channels bytes each (1
  // grey, 2 grey and alpha, 3 RGB, 4 RGBA). Alpha goes into and comes out of
  // the picture's own alpha channel, straight (premultiplied and libgd's
  // 7 bits are the host's business); without one, alpha is dropped on the
  // way in and reads 255.
  void WriteRow(REALpicture picture, int y, const uint8_t* pixels, int channels);
  void ReadRow(REALpicture picture, int y, uint8_t* out, int channels) const;  // 3 or 4
  // Mask rows: the mask value 255 - alpha to and from the last of channels
  // bytes (ReadMaskRow writes only that byte of each pixel).
  void WriteMaskRow(REALpicture mask, int y, const uint8_t* pixels, int channels);
  void ReadMaskRow(REALpicture mask, int y, uint8_t* out, int channels) const;
  int Width(REALpicture picture) const;
  int Height(REALpicture picture) const;
  Pixel GetPixel(REALpicture picture, int x, int y) const;
  void SetPixel(REALpicture picture, int x, int y, Pixel value);
  uint8_t FourthByte(REALpicture picture, int x, int y) const;
  // "HorizontalResolution" and "VerticalResolution" in dots per inch (72
  // until set): whole, as the host's Integer properties hold them, or as
  // set on a host whose pictures take a Double (options' doubleResolution).
  double HorizontalResolution(REALpicture picture) const;
  double VerticalResolution(REALpicture picture) const;
  // The picture's mask, made on request (no new reference), or null.
  REALpicture MaskOf(REALpicture picture, bool create = false);
  // Bitmap-context locks of this picture fail (drives the drawn copy).
  void RefuseLock(REALpicture picture, bool refuse = true);
  int ClearCacheCount(REALpicture picture) const;
  bool IsLocked(REALpicture picture) const;

  // ---- Exceptions raised with "RuntimeRaiseException", in order. Taking
  // them clears them; Finish() reports the ones nobody took.
  std::vector<RaisedException> TakeExceptions();
  // "PluginNewInstance" refuses this class (drives the fallbacks).
  void RefuseClass(const std::string& className);

  // ---- Handlers of a live object, attached and removed at any moment
  // (event "Error", "Warning" or "Progress"); "GetEventInstance" answers as
  // of the moment it is asked, and a handler called while detached is a
  // problem (the plugin kept an old answer).
  void AddHandler(REALobject object, const std::string& event);
  void RemoveHandler(REALobject object, const std::string& event);
  // The event's handler raises an exception of className on its call-th
  // call from now (0 stops it), after the event is logged. Its unwinding is
  // a C++ exception through every frame up to the host's
  // "REALCallFunctionWithExceptionHandler", which returns the exception; a
  // handler called outside it is a problem, and the exception goes on.
  void RaiseInHandler(REALobject object, const std::string& event, int call = 1,
                      const std::string& className = "RuntimeException");

  // ---- Events raised on an object, in order.
  const std::vector<EventRecord>& Events(REALobject object) const;
  void ClearEvents(REALobject object);
  // The Progress handler of this object answers with reply (false when none
  // is set). Its calls are logged apart from Error and Warning.
  void OnProgress(REALobject object, ProgressReply reply);
  const std::vector<ProgressRecord>& ProgressEvents(REALobject object) const;
  // Runs action inside the handler of every event raised on the object from
  // now on, after it is logged: what a program's handler would do there
  // (drop its last reference, say). An empty action removes it.
  void OnEvent(REALobject object, std::function<void(const EventRecord&)> action);

  // ---- Fault injection: the n-th host allocation from now (1-based),
  // counting "newPicture", "newMemoryBlock", "REALBuildString" and
  // "PluginNewInstance" together, answers null. 0 switches it off.
  void FailAllocationAt(int n);
  int AllocationCount() const;  // allocations since the last FailAllocationAt

  // ---- Checks
  // Drops adopted references and pending exceptions, then reports: leaked
  // references (objects, strings, string-data records; references a live
  // host object holds, like a picture's own mask, are not leaks), references
  // released twice, released strings read, writes past pictures or memory
  // blocks, pictures left locked, exceptions nobody took, and every other
  // problem seen so far. Empty when all is well. ~Host unloads the plugin;
  // if it stays loaded, the next host's Load reports it.
  std::vector<std::string> Finish();
  // Problems found so far, without dropping anything.
  const std::vector<std::string>& Problems() const;
  void Problem(const std::string& text);
  // Problems found so far, cleared (for tests that provoke one on purpose).
  std::vector<std::string> TakeProblems();

 private:
  // Throws std::runtime_error (and records a problem) for a missing method,
  // so a test fails instead of calling through a null pointer.
  void* Require(void* function, const std::string& declaration);
  const PropertyInfo* Property(REALobject object, const std::string& name, const char* who, const char* type);
  void* Field(REALobject object, const PropertyInfo& property, size_t size, const char* who);
  void* GetReference(REALobject object, const std::string& name, const char* who, const char* type);
  void SetReference(REALobject object, const std::string& name, void* value, bool string, const char* who,
                    const char* type);
  std::unique_ptr<detail::State> state_;
  HostOptions options_;
  std::vector<void*> adopted_;
  Host* previous_ = nullptr;
  detail::State* previousState_ = nullptr;
  size_t before_ = 0;
};

}  // namespace standin
