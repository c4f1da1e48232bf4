// The host's front: its lifecycle, loading, what the plugin registered,
// objects, calls, exceptions and events, and the final checks, which ask the
// ledger (ledger.cpp). The per-kind parts of a handle's life are here too.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "library.h"
#include "state.h"

namespace standin {
namespace detail {

// Plays the host application to a plugin: it loads the library, resolves entry points by name,
// creates and releases objects, and collects problems as text for the caller. The State that
// gState points to holds the handles, registered classes and pending exceptions, and plugin calls
// reach it through that pointer because they carry no host of their own. The usual order is Load,
// objects and calls, Finish to settle what is left, and Unload. Host methods call one another
// while holding the state's gate, so the gate must let the same thread in again.
State* gState = nullptr;

// Runs the class's destructor for a plugin object; other kinds have nothing to do here. The
// destructor's code lies in the plugin library, so once that is unloaded a problem is recorded
// instead of calling into it.
void State::Dying(Handle* handle) {
  if (handle->kind != Kind::PluginObject) return;
  auto* object = static_cast<PluginObject*>(handle);
  ClassInfo& cls = classes[object->classIndex];
  if (!cls.destructor) return;
  if (Callable())
    cls.destructor(reinterpret_cast<REALobject>(handle->address));
  else
    Problem(Describe(handle) + " released after the plugin was unloaded; destructor not run");
}

// Frees what a handle points to but not its record, which stays allocated until the Host is
// destroyed. The freed pointers are set to null because the Host destructor frees the same fields
// again for each handle.
void State::Dead(Handle* handle) {
  switch (handle->kind) {
    case Kind::String: {
      auto* string = static_cast<StringObject*>(handle);
      string->record()->refCount = 0;
      free(string->bytes);  // the record keeps pointing there: stale reads show
      // Null here also makes Describe print "(released)" instead of reading freed text.
      string->bytes = nullptr;
      break;
    }
    case Kind::Picture: {
      auto* picture = static_cast<PictureObject*>(handle);
      if (picture->locks > 0) Problem(Describe(handle) + " released while locked");
      // Must come before the memory is freed, since the canary bytes lie in that same memory.
      CheckCanaries(handle, "at its release");
      FreePictureMemory(picture);
      break;
    }
    case Kind::MemoryBlock: {
      auto* block = static_cast<MemoryBlockObject*>(handle);
      CheckCanaries(handle, "at its release");
      free(block->bytes);
      block->bytes = nullptr;
      break;
    }
    case Kind::Array: {
      auto* array = static_cast<ArrayObject*>(handle);
      free(array->storage);
      array->storage = nullptr;
      array->objects.clear();
      break;
    }
    default: break;
  }
}

// The checks for a handle that has not been released: a picture must not be locked, and its
// canaries, like a memory block's, must be whole.
void State::CheckLive(Handle* handle) {
  if (handle->kind == Kind::Picture && static_cast<PictureObject*>(handle)->locks > 0)
    Problem(Describe(handle) + " left locked");
  if (handle->kind == Kind::Picture || handle->kind == Kind::MemoryBlock) CheckCanaries(handle, "at Finish");
}

// end is the first byte past the usable memory, and kCanarySize bytes must be readable from there.
// An overrun that happens to write kCanaryByte itself goes unnoticed.
bool State::CanaryIntact(const uint8_t* end) const {
  for (size_t i = 0; i < kCanarySize; ++i)
    if (end[i] != kCanaryByte) return false;
  return true;
}

// Finds where the usable memory ends for each layout and tests the canary there. A handle whose
// memory is gone counts as intact, and a damaged one gives one problem however many rows were hit.
void State::CheckCanaries(Handle* handle, const char* when) {
  bool intact = true;
  if (handle->kind == Kind::MemoryBlock) {
    auto* block = static_cast<MemoryBlockObject*>(handle);
    if (block->bytes) intact = CanaryIntact(block->bytes + block->size);
  } else if (handle->kind == Kind::Picture) {
    auto* picture = static_cast<PictureObject*>(handle);
    if (picture->data) {
      // One block has one canary, after the last row: 50 rows of 400 bytes put it at offset 20000.
      // A write that strays from one row into the next is not seen here.
      intact = CanaryIntact(picture->data + picture->bytesPerRow * picture->height);
    } else if (picture->rowTable) {
      // With a row table each row has a canary of its own, right after its 4-byte pixels: for a
      // width of 10 it starts at byte 40 of the row.
      for (int y = 0; y < picture->height; ++y)
        if (!CanaryIntact(picture->rowTable[y] + size_t(picture->width) * 4)) intact = false;
    }
  }
  if (!intact) Problem("written past the end of " + Describe(handle) + " (found " + when + ")");
}

std::string State::Describe(const Handle* handle) const {
  char buffer[64];
  switch (handle->kind) {
    case Kind::PluginObject:
      return classes[static_cast<const PluginObject*>(handle)->classIndex].name + " object";
    case Kind::Exception: return "exception " + static_cast<const ExceptionObject*>(handle)->className;
    case Kind::FolderItem: return "FolderItem \"" + static_cast<const FolderItemObject*>(handle)->path + "\"";
    case Kind::Picture: {
      auto* picture = static_cast<const PictureObject*>(handle);
      snprintf(buffer, sizeof buffer, "%s %dx%d", picture->isMask ? "mask" : "picture", picture->width,
               picture->height);
      return buffer;
    }
    case Kind::Graphics: return "Graphics object";
    case Kind::MemoryBlock:
      snprintf(buffer, sizeof buffer, "memory block of %lld bytes",
               static_cast<long long>(static_cast<const MemoryBlockObject*>(handle)->size));
      return buffer;
    case Kind::Array: {
      auto* array = static_cast<const ArrayObject*>(handle);
      const char* type = array->type == ElementType::Color     ? "Color"
                         : array->type == ElementType::Integer ? "Integer"
                                                               : "object";
      snprintf(buffer, sizeof buffer, "%s array of %lld", type, static_cast<long long>(array->Count()));
      return buffer;
    }
    case Kind::String: {
      auto* string = static_cast<const StringObject*>(handle);
      // Built from the stored length, so text containing zero bytes is shown whole.
      std::string text = string->alive && string->bytes
                             ? std::string(string->bytes, static_cast<size_t>(string->length))
                             : std::string("(released)");
      // Keeps problem texts short: 41 bytes of text become the first 40 and three dots, while 40
      // stay as they are.
      if (text.size() > 40) text = text.substr(0, 40) + "...";
      snprintf(buffer, sizeof buffer, " (encoding 0x%X)", string->encoding);
      return "string \"" + text + "\"" + buffer;
    }
  }
  return "handle";
}

// A class and an extension may be registered under the same name, so the flag is part of the key.
// The first match wins, and -1 means none.
int State::ClassIndex(const std::string& name, bool extension) const {
  for (size_t i = 0; i < classes.size(); ++i)
    if (classes[i].extension == extension && classes[i].name == name) return static_cast<int>(i);
  return -1;
}

// Lays an object out as kInstanceOffset bytes of host data followed by the class's own dataSize
// bytes, all zeroed; a negative dataSize counts as 0. The object is issued before the constructor
// runs, so the constructor can already pass it back to the host.
PluginObject* State::MakePluginObject(size_t classIndex, bool withEvents, bool withProgress) {
  const ClassInfo& cls = classes[classIndex];
  size_t size = kInstanceOffset + static_cast<size_t>(cls.dataSize > 0 ? cls.dataSize : 0);
  void* block = calloc(1, size);
  if (!block) return nullptr;
  auto* object = Issue(std::make_unique<PluginObject>(), Kind::PluginObject, block, size);
  object->classIndex = classIndex;
  // The host's own part of the object: the plugin has no business there.
  Poison(block, kInstanceOffset);
  // Marks events as handled by bare name: a declaration "Progress(x as integer)" gives "Progress".
  // That one event follows withProgress and the others follow withEvents.
  auto attach = [&] {
    for (const EventInfo& event : cls.events) {
      const std::string name = event.declaration.substr(0, event.declaration.find('('));
      if (name == "Progress" ? withProgress : withEvents) object->handled.insert(name);
    }
  };
  // Decides what the constructor sees: normally the handlers are already attached when it runs,
  // but with AfterNew it finds none and they appear once it has returned.
  const bool afterNew = host->Options().attach == Attach::AfterNew;
  if (!afterNew) attach();
  if (cls.constructor) cls.constructor(reinterpret_cast<REALobject>(block));
  // A program's AddHandler after New.
  if (afterNew) attach();
  return object;
}

// Returns whether the class declares the event, not whether anything changed, so adding a handler
// twice still gives true.
bool State::SetHandled(PluginObject* object, const std::string& event, bool handled) {
  for (const EventInfo& info : classes[object->classIndex].events) {
    // Compares the whole name in front of the parenthesis, so "Prog" does not match a declared
    // "Progress".
    if (info.declaration.compare(0, info.declaration.find('('), event) != 0) continue;
    if (handled) {
      object->handled.insert(event);
    } else {
      object->handled.erase(event);
      object->programHandlers.erase(event);
    }
    return true;
  }
  return false;
}

// Copies count bytes and adds a zero that the length leaves out: "abc" takes 4 bytes and has
// length 3. count must not be negative; with 0, bytes is not read and may be null. Returns null
// when memory runs out.
StringObject* State::MakeString(const void* bytes, RBInteger count, RBEncoding encoding) {
  auto* record = static_cast<REALstringRecord*>(calloc(1, sizeof(REALstringRecord)));
  char* copy = static_cast<char*>(malloc(static_cast<size_t>(count) + 1));
  // Both allocations are tested together, and free accepts null, so whichever one succeeded is
  // given back.
  if (!record || !copy) {
    free(record);
    free(copy);
    return nullptr;
  }
  if (count > 0) memcpy(copy, bytes, static_cast<size_t>(count));
  copy[count] = 0;
  auto* string = Issue(std::make_unique<StringObject>(), Kind::String, record, sizeof *record);
  string->bytes = copy;
  string->length = count;
  string->encoding = encoding;
  record->refCount = 1;
  // One byte before the first text byte, as older hosts lay it out.
  record->bytesMinusOne = reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(copy) - 1);
  record->length = count;
  record->encoding = encoding;
  return string;
}

// The zeroed block only gives the exception an address to be known by; its class name is kept in
// the handle.
ExceptionObject* State::MakeException(const std::string& className) {
  void* block = calloc(1, 16);
  if (!block) return nullptr;
  auto* exception = Issue(std::make_unique<ExceptionObject>(), Kind::Exception, block, 16);
  exception->className = className;
  return exception;
}

}  // namespace detail

using namespace detail;

namespace {

// Changes together with gState: the constructor sets both and the destructor puts both back.
Host* gCurrent = nullptr;

// Names a host's glue resolves only for 32-bit builds.
bool Only32Bit(const std::string& name) {
  return name == "RuntimeArrayDirectGetGetProc" || name == "RuntimeArrayDirectGetSetProc" ||
         name == "RuntimeArrayDirectGetInsertProc" || name == "REALGetPropValueInt" ||
         name == "REALSetPropValueInt";
}

// The host version that brought an entry point (0: every host has it).
double SinceVersion(const std::string& name) {
  if (name == "REALCallFunctionWithExceptionHandler") return 2012.01;
  if (name == "REALAddEventHandler" || name == "REALRemoveEventHandler" || name == "REALIsEventHandled")
    return 2020.01;
  return 0.0;
}

void* Resolve(const char* name) {
  if (!gState || !name) return nullptr;
  const HostGate gate(gState->gate);
  std::string key = name;
  // Recorded before any refusal below, so the list also has the names that were answered with
  // null, and repeats.
  gState->queries.push_back(key);
  if (gState->disabled.count(key)) return nullptr;
  if (sizeof(void*) != 4 && Only32Bit(key)) return nullptr;
  if (key == "REALGetRBVersion" && !gState->host->Options().hasVersion) return nullptr;
  // Entries that came with a later host.
  const double version = gState->host->Options().hasVersion ? gState->host->Options().version : 0.0;
  // A host without a version counts as 0.0 and so lacks the later entries, while entries with no
  // minimum pass because 0.0 is not below 0.0. A 2019.0 host resolves
  // REALCallFunctionWithExceptionHandler but not REALAddEventHandler.
  if (version < SinceVersion(key)) return nullptr;
  auto it = Entries().find(key);
  return it == Entries().end() ? nullptr : it->second;
}

typedef void (*REALPluginMainProc)(REALResolver);

}  // namespace

// Becomes the current host and remembers the one before it. The destructor restores those saved
// pointers, so hosts that overlap have to be destroyed in reverse order of their making.
Host::Host(HostOptions options) : state_(std::make_unique<State>()), options_(options) {
  state_->host = this;
  previous_ = gCurrent;
  previousState_ = gState;
  gCurrent = this;
  gState = state_.get();
  if (previous_) Problem("Host: another host is still alive");
}

Host::~Host() {
  // The plugin is unloaded first, while the handles and gState still stand, because library code
  // can run as it closes.
  if (state_->library) {
    Unload();
    // Unload stored the number of problems it started with in before_, so this prints just the
    // ones it added; the caller has no host left to ask for them.
    for (size_t i = before_; i < state_->problems.size(); ++i)
      fprintf(stderr, "stand-in host: %s\n", state_->problems[i].c_str());
  }
  // Covers released handles too, since their records were kept. No plugin destructor runs here:
  // memory is returned without going through Dying.
  for (auto& handle : state_->handles) {
    // Part of a plugin object's block was poisoned when it was made, and that has to be lifted
    // before the block is freed.
    Unpoison(handle->address, handle->addressSize);
    switch (handle->kind) {
      case Kind::String: free(static_cast<StringObject*>(handle.get())->bytes); break;
      case Kind::Picture: state_->FreePictureMemory(static_cast<PictureObject*>(handle.get())); break;
      case Kind::MemoryBlock: free(static_cast<MemoryBlockObject*>(handle.get())->bytes); break;
      case Kind::Array: free(static_cast<ArrayObject*>(handle.get())->storage); break;
      default: break;
    }
    free(handle->address);
  }
  for (auto& entry : state_->stringData) free(entry.second.data);
  gCurrent = previous_;
  gState = previousState_;
}

Host* Host::Current() { return gCurrent; }
REALResolver Host::Resolver() { return &Resolve; }

// ---- Loading

bool Host::Load(const std::string& path) {
  const HostGate gate(state_->gate);
  State& s = *state_;
  if (s.library) {
    Problem("Load: the plugin is already loaded");
    return false;
  }
  // Recorded, but the load goes on. A copy still in the process would keep its static data, so the
  // plugin would not start fresh.
  if (LibraryIsLoaded(path)) Problem("Load: " + path + " was still loaded before this host loaded it");
  std::string error;
  void* library = OpenLibrary(path, error);
  if (!library) {
    Problem("Load: " + error);
    return false;
  }
  auto main = reinterpret_cast<REALPluginMainProc>(LibrarySymbol(library, "REALPluginMain"));
  if (!main) {
    Problem("Load: " + path + " has no REALPluginMain");
    CloseLibrary(library);
    return false;
  }
  // Filled in before REALPluginMain runs, because the plugin calls back into the host during that
  // call and should find it loaded.
  s.library = library;
  s.libraryPath = path;
  s.loadedOnce = true;
  main(&Resolve);
  return true;
}

// Does nothing when no plugin is loaded. Objects are not released here; releasing one whose class
// has a destructor after this is reported by Dying.
void Host::Unload() {
  const HostGate gate(state_->gate);
  State& s = *state_;
  if (!s.library) return;
  before_ = s.problems.size();
  // The library pointer is cleared after the close, so code the plugin runs while closing still
  // meets a loaded host.
  CloseLibrary(s.library);
  s.library = nullptr;
  if (LibraryIsLoaded(s.libraryPath))
    Problem("Unload: " + s.libraryPath + " stayed loaded after it was closed");
}

bool Host::Loaded() const {
  const HostGate gate(state_->gate);
  return state_->library != nullptr;
}

// Affects lookups from now on; a function pointer the plugin already has keeps working. The name
// need not exist.
void Host::DisableEntry(const std::string& name) {
  const HostGate gate(state_->gate);
  state_->disabled.insert(name);
}
void Host::EnableEntry(const std::string& name) {
  const HostGate gate(state_->gate);
  state_->disabled.erase(name);
}
const std::vector<std::string>& Host::ResolverQueries() const {
  const HostGate gate(state_->gate);
  return state_->queries;
}
RBInteger Host::RegisteredPluginVersion() const {
  const HostGate gate(state_->gate);
  return state_->pluginVersion;
}

// ---- What the plugin registered

const ClassInfo* Host::FindClass(const std::string& name) const {
  const HostGate gate(state_->gate);
  int i = state_->ClassIndex(name, false);
  return i < 0 ? nullptr : &state_->classes[i];
}
const ClassInfo* Host::FindExtension(const std::string& name) const {
  const HostGate gate(state_->gate);
  int i = state_->ClassIndex(name, true);
  return i < 0 ? nullptr : &state_->classes[i];
}
const ModuleInfo* Host::FindModule(const std::string& name) const {
  const HostGate gate(state_->gate);
  for (const ModuleInfo& module : state_->modules)
    if (module.name == name) return &module;
  return nullptr;
}
const std::vector<ClassInfo>& Host::Classes() const {
  const HostGate gate(state_->gate);
  return state_->classes;
}
const std::vector<ModuleInfo>& Host::Modules() const {
  const HostGate gate(state_->gate);
  return state_->modules;
}
const std::vector<MethodInfo>& Host::GlobalMethods() const {
  const HostGate gate(state_->gate);
  return state_->globals;
}

// ---- Objects

REALobject Host::NewObject(const std::string& className, bool events, bool progress) {
  const HostGate gate(state_->gate);
  State& s = *state_;
  if (!s.Callable()) {
    Problem("NewObject(" + className + "): the plugin is unloaded");
    return nullptr;
  }
  int i = s.ClassIndex(className, false);
  if (i < 0) {
    Problem("NewObject: no class " + className + " was registered");
    return nullptr;
  }
  PluginObject* object = s.MakePluginObject(static_cast<size_t>(i), events, progress);
  return object ? reinterpret_cast<REALobject>(object->address) : nullptr;
}

// Gives the plugin's part of the object, just past the host's kInstanceOffset bytes; null when the
// handle is not a live plugin object.
void* Host::InstanceData(REALobject object) const {
  const HostGate gate(state_->gate);
  Handle* handle = state_->Live(object, Kind::PluginObject, "InstanceData");
  return handle ? static_cast<char*>(handle->address) + kInstanceOffset : nullptr;
}

// Looks handles up without asking whether they are alive, so a released object still has a class
// name. A string and an unknown handle both give an empty text.
std::string Host::ClassOf(REALobject object) const {
  const HostGate gate(state_->gate);
  Handle* handle = state_->Find(object);
  if (!handle) return "";
  switch (handle->kind) {
    case Kind::PluginObject: return state_->classes[static_cast<PluginObject*>(handle)->classIndex].name;
    case Kind::Exception: return static_cast<ExceptionObject*>(handle)->className;
    case Kind::FolderItem: return "FolderItem";
    case Kind::Picture: return "Picture";
    case Kind::Graphics: return "Graphics";
    case Kind::MemoryBlock: return "MemoryBlock";
    case Kind::Array: {
      auto type = static_cast<ArrayObject*>(handle)->type;
      return type == ElementType::Color ? "Color()" : type == ElementType::Integer ? "Integer()" : "Object()";
    }
    case Kind::String: return "";
  }
  return "";
}

void Host::Release(REALobject object) {
  const HostGate gate(state_->gate);
  Handle* handle = object ? state_->Find(object) : nullptr;
  // A string in the object overload is refused with its count unchanged. Null and unknown handles
  // go on to ReleaseAny, which deals with them.
  if (handle && handle->kind == Kind::String) {
    Problem("Release: a string passed as an object");
    return;
  }
  state_->ReleaseAny(object, "Release");
}

void Host::Release(REALstring string) {
  const HostGate gate(state_->gate);
  Handle* handle = string ? state_->Find(string) : nullptr;
  if (handle && handle->kind != Kind::String) {
    Problem("Release: an object passed as a string");
    return;
  }
  state_->ReleaseAny(string, "Release");
}

// Reads the host's own count and gives 0 for an unknown handle as well as for a released one.
RBInteger Host::RefCount(REALobject object) const {
  const HostGate gate(state_->gate);
  Handle* handle = state_->Find(object);
  return handle && handle->alive ? handle->refs : 0;
}
RBInteger Host::RefCount(REALstring string) const {
  const HostGate gate(state_->gate);
  Handle* handle = state_->Find(string);
  return handle && handle->alive ? handle->refs : 0;
}
bool Host::IsAlive(REALobject object) const {
  const HostGate gate(state_->gate);
  Handle* handle = state_->Find(object);
  return handle && handle->alive;
}
bool Host::IsAlive(REALstring string) const {
  const HostGate gate(state_->gate);
  Handle* handle = state_->Find(string);
  return handle && handle->alive;
}

// ---- Calls

namespace {

// Matches the full declaration text exactly, so a difference in case or spacing means not found.
const MethodInfo* FindIn(const std::vector<MethodInfo>& methods, const std::string& declaration) {
  for (const MethodInfo& method : methods)
    if (method.declaration == declaration) return &method;
  return nullptr;
}

}  // namespace

void* Host::FindMethod(REALobject object, const std::string& declaration) const {
  const HostGate gate(state_->gate);
  auto* handle = state_->LiveAs<PluginObject>(object, Kind::PluginObject, "FindMethod");
  // Once the plugin is unloaded its method addresses point at code that is gone, so no lookup
  // hands one out.
  if (!handle || !state_->Callable()) return nullptr;
  const MethodInfo* method = FindIn(state_->classes[handle->classIndex].methods, declaration);
  return method ? method->function : nullptr;
}

void* Host::FindSharedMethod(const std::string& className, const std::string& declaration) const {
  const HostGate gate(state_->gate);
  const ClassInfo* cls = FindClass(className);
  if (!cls || !state_->Callable()) return nullptr;
  const MethodInfo* method = FindIn(cls->sharedMethods, declaration);
  return method ? method->function : nullptr;
}

// Global methods are searched before module methods, so a global wins over a module method with
// the same declaration.
void* Host::FindGlobal(const std::string& declaration) const {
  const HostGate gate(state_->gate);
  if (!state_->Callable()) return nullptr;
  if (const MethodInfo* method = FindIn(state_->globals, declaration)) return method->function;
  for (const ModuleInfo& module : state_->modules)
    if (const MethodInfo* method = FindIn(module.methods, declaration)) return method->function;
  return nullptr;
}

void* Host::FindExtensionMethod(const std::string& declaration) const {
  const HostGate gate(state_->gate);
  if (!state_->Callable()) return nullptr;
  for (const ClassInfo& cls : state_->classes) {
    if (!cls.extension) continue;
    if (const MethodInfo* method = FindIn(cls.methods, declaration)) return method->function;
  }
  // No extension class had it, so the modules are searched for the declaration as
  // WithClassParameter rewrites it for Folderitem.
  std::string rewritten = WithClassParameter(declaration, "Folderitem");
  for (const ModuleInfo& module : state_->modules)
    if (const MethodInfo* method = FindIn(module.methods, rewritten)) return method->function;
  return nullptr;
}

// Passes a found function through and throws for null, so a call never goes through a null
// pointer. The problem is recorded first and therefore remains even if the exception is caught.
void* Host::Require(void* function, const std::string& declaration) {
  const HostGate gate(state_->gate);
  if (!function) {
    std::string text = "no registered method: " + declaration;
    Problem(text);
    throw std::runtime_error(text);
  }
  return function;
}

// ---- Exceptions and events

std::vector<RaisedException> Host::TakeExceptions() {
  const HostGate gate(state_->gate);
  State& s = *state_;
  // The calling thread's: a host raises an exception on the thread whose
  // call raised it.
  std::vector<RaisedException> taken;
  std::vector<REALobject> held;
  std::vector<State::Raised> others;
  // Splits the list by thread and keeps the order on both sides; exceptions of other threads stay
  // for those threads to take.
  for (State::Raised& r : s.raised) {
    if (r.thread == std::this_thread::get_id()) {
      taken.push_back(r.exception);
      held.push_back(r.object);
    } else {
      others.push_back(r);
    }
  }
  // The list is replaced before anything is released, so a taken exception is no longer listed
  // when its reference goes.
  s.raised.swap(others);
  for (REALobject exception : held) s.ReleaseAny(exception, "TakeExceptions");
  return taken;
}

void Host::RefuseClass(const std::string& className) {
  const HostGate gate(state_->gate);
  state_->refusedClasses.insert(className);
}

const std::vector<EventRecord>& Host::Events(REALobject object) const {
  const HostGate gate(state_->gate);
  // The method returns a reference, so the refusal needs an empty list that outlives the call.
  static const std::vector<EventRecord> none;
  // Find rather than Live: the log of an object that has been released can still be read.
  Handle* handle = state_->Find(object);
  if (!handle || handle->kind != Kind::PluginObject) {
    state_->Problem("Events: not a plugin object");
    return none;
  }
  return static_cast<PluginObject*>(handle)->eventLog;
}

void Host::ClearEvents(REALobject object) {
  const HostGate gate(state_->gate);
  Handle* handle = state_->Find(object);
  if (handle && handle->kind == Kind::PluginObject) static_cast<PluginObject*>(handle)->eventLog.clear();
}

void Host::OnProgress(REALobject object, ProgressReply reply) {
  const HostGate gate(state_->gate);
  Handle* handle = state_->Find(object);
  if (!handle || handle->kind != Kind::PluginObject) {
    state_->Problem("OnProgress: not a plugin object");
    return;
  }
  static_cast<PluginObject*>(handle)->progressReply = std::move(reply);
}

const std::vector<ProgressRecord>& Host::ProgressEvents(REALobject object) const {
  const HostGate gate(state_->gate);
  static const std::vector<ProgressRecord> none;
  Handle* handle = state_->Find(object);
  if (!handle || handle->kind != Kind::PluginObject) {
    state_->Problem("ProgressEvents: not a plugin object");
    return none;
  }
  return static_cast<PluginObject*>(handle)->progressLog;
}

void Host::AddHandler(REALobject object, const std::string& event) {
  const HostGate gate(state_->gate);
  auto* target = state_->LiveAs<PluginObject>(object, Kind::PluginObject, "AddHandler");
  if (target && !state_->SetHandled(target, event, true)) Problem("AddHandler: no event " + event);
}

void Host::RemoveHandler(REALobject object, const std::string& event) {
  const HostGate gate(state_->gate);
  auto* target = state_->LiveAs<PluginObject>(object, Kind::PluginObject, "RemoveHandler");
  if (target && !state_->SetHandled(target, event, false)) Problem("RemoveHandler: no event " + event);
}

// call counts from 1, and a value below 1 removes the setting. There is one setting per event
// name, so a second call for the same event replaces the first.
void Host::RaiseInHandler(REALobject object, const std::string& event, int call,
                          const std::string& className) {
  const HostGate gate(state_->gate);
  auto* target = state_->LiveAs<PluginObject>(object, Kind::PluginObject, "RaiseInHandler");
  if (!target) return;
  if (call < 1) {
    target->raising.erase(event);
  } else {
    target->raising[event] = RaisingHandler{call, className};
  }
}

void Host::OnEvent(REALobject object, std::function<void(const EventRecord&)> action) {
  const HostGate gate(state_->gate);
  Handle* handle = state_->Find(object);
  if (handle && handle->kind == Kind::PluginObject)
    static_cast<PluginObject*>(handle)->onEvent = std::move(action);
  else
    Problem("OnEvent: not a plugin object");
}

// ---- Fault injection

void Host::FailAllocationAt(int n) {
  const HostGate gate(state_->gate);
  state_->failAt = n;
  state_->allocations = 0;
}
int Host::AllocationCount() const {
  const HostGate gate(state_->gate);
  return state_->allocations;
}

// ---- Checks

void Host::AdoptReference(void* ref) {
  const HostGate gate(state_->gate);
  adopted_.push_back(ref);
}

// Settles what is still outstanding and then audits. The order matters: adopted references and
// untaken exceptions are released before Audit, which would otherwise still find them held.
std::vector<std::string> Host::Finish() {
  const HostGate gate(state_->gate);
  State& s = *state_;
  std::vector<void*> adopted;
  // Emptied before the releases, so a second Finish does not release the same references again.
  adopted.swap(adopted_);
  for (void* ref : adopted)
    if (ref) s.ReleaseAny(ref, "Finish (adopted reference)");

  for (const State::Raised& r : s.raised) {
    const RaisedException& e = r.exception;
    Problem("exception nobody took: " + e.className + (e.hasMessage ? ": " + e.message : ""));
  }
  for (const State::Raised& r : s.raised) s.ReleaseAny(r.object, "Finish (an exception nobody took)");
  s.raised.clear();

  for (auto& entry : s.stringData) {
    Problem("string data never disposed: \"" +
            std::string(entry.second.data, static_cast<size_t>(entry.second.length)) + "\"");
    // Freed here and removed from the map below; otherwise the Host destructor would free the same
    // data again.
    free(entry.second.data);
  }
  s.stringData.clear();

  s.Audit();
  // Returns a copy and keeps the list, so a later Finish reports these problems again unless
  // TakeProblems has cleared them.
  return s.problems;
}

const std::vector<std::string>& Host::Problems() const {
  const HostGate gate(state_->gate);
  return state_->problems;
}
void Host::Problem(const std::string& text) {
  const HostGate gate(state_->gate);
  state_->Problem(text);
}
std::vector<std::string> Host::TakeProblems() {
  const HostGate gate(state_->gate);
  std::vector<std::string> taken;
  // The swap leaves the host's list empty, so each problem is handed over once.
  taken.swap(state_->problems);
  return taken;
}

}  // namespace standin
