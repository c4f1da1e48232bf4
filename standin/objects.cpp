// Entry points on objects: reference counts, new instances, exceptions,
// events, property access by name, class and method look-ups.
#include <cstring>
#include <utility>

#include "state.h"

namespace standin {
namespace detail {

namespace {

const char* const kExceptionClasses[] = {"NilObjectException", "OutOfMemoryException", "OutOfBoundsException",
                                         "IllegalCastException", "RuntimeException"};

bool IsExceptionClass(const std::string& name) {
  for (const char* known : kExceptionClasses)
    if (name == known) return true;
  return false;
}

std::string EventName(const std::string& declaration) { return declaration.substr(0, declaration.find('(')); }

void RaiseEvent(size_t index, REALobject object, REALstring message) {
  State* s = gState;
  if (!s) return;
  // The test's action runs outside the host's lock, as a program's handler
  // runs on its own thread while other threads go on.
  std::function<void(const EventRecord&)> action;
  EventRecord record;
  {
    const HostGate gate(s->gate);
    auto* target = s->LiveAs<PluginObject>(object, Kind::PluginObject, "event handler");
    if (!target) return;
    if (index >= s->events.size() || s->events[index].classIndex != target->classIndex) {
      s->Problem("event handler of another class called with " + s->Describe(target));
      return;
    }
    if (!target->events) {
      s->Problem("event raised on " + s->Describe(target) + ", which was made without handlers");
      return;
    }
    const ClassInfo& cls = s->classes[target->classIndex];
    record.event = EventName(cls.events[s->events[index].eventIndex].declaration);
    if (message) {
      if (auto* text = s->LiveAs<StringObject>(message, Kind::String, "event message")) {
        record.hasMessage = true;
        record.message.assign(text->bytes, static_cast<size_t>(text->length));
        record.encoding = text->encoding;
      }
    }
    target->eventLog.push_back(record);
    // A copy: the action may end the object, and its handle with it.
    action = target->onEvent;
  }
  if (action) action(record);
}

template <size_t I>
void Handler(REALobject object, REALstring message) {
  RaiseEvent(I, object, message);
}

template <size_t... I>
const REALeventHandler* HandlerTable(std::index_sequence<I...>) {
  static const REALeventHandler table[] = {&Handler<I>...};
  return table;
}

// A "Progress(done as Integer, total as Integer) as Boolean" handler:
// logged, then answered by the test's reply.
bool RaiseProgress(size_t index, REALobject object, RBInteger done, RBInteger total) {
  State* s = gState;
  if (!s) return false;
  ProgressReply reply;
  {
    const HostGate gate(s->gate);
    auto* target = s->LiveAs<PluginObject>(object, Kind::PluginObject, "progress handler");
    if (!target) return false;
    if (index >= s->events.size() || s->events[index].classIndex != target->classIndex) {
      s->Problem("progress handler of another class called with " + s->Describe(target));
      return false;
    }
    reply = target->progressReply;
  }
  // The reply runs outside the host's lock, like the event's action.
  bool answer = reply ? reply(done, total) : false;
  const HostGate gate(s->gate);
  if (auto* target = s->LiveAs<PluginObject>(object, Kind::PluginObject, "progress handler"))
    target->progressLog.push_back({done, total, answer});
  return answer;
}

typedef bool (*ProgressHandler)(REALobject, RBInteger, RBInteger);

template <size_t I>
bool ProgressHandlerAt(REALobject object, RBInteger done, RBInteger total) {
  return RaiseProgress(I, object, done, total);
}

template <size_t... I>
const ProgressHandler* ProgressTable(std::index_sequence<I...>) {
  static const ProgressHandler table[] = {&ProgressHandlerAt<I>...};
  return table;
}

// The handler's signature follows the event's declaration, as a host's
// compiled handler would.
constexpr const char* kProgressParameters = "(done as Integer, total as Integer) as Boolean";
constexpr const char* kMessageParameters = "(msg as string)";

bool DeclaredWith(const std::string& declaration, const char* parameters) {
  size_t open = declaration.find('(');
  return open != std::string::npos && declaration.compare(open, std::string::npos, parameters) == 0;
}

// ---- Reference counts

void LockObject(REALobject object) {
  if (!gState) return;
  if (Handle* handle = gState->LiveObject(object, "REALLockObject")) gState->Retain(handle);
}

void UnlockObject(REALobject object) {
  if (!gState) return;
  Handle* handle = object ? gState->Find(object) : nullptr;
  if (handle && handle->kind == Kind::String) {
    gState->Problem("REALUnlockObject: a string passed");
    return;
  }
  gState->ReleaseAny(object, "REALUnlockObject");
}

void LockString(REALstring string) {
  if (!gState) return;
  if (Handle* handle = gState->Live(string, Kind::String, "REALLockString")) gState->Retain(handle);
}

void UnlockString(REALstring string) {
  if (!gState) return;
  Handle* handle = string ? gState->Find(string) : nullptr;
  if (handle && handle->kind != Kind::String) {
    gState->Problem("REALUnlockString: an object passed");
    return;
  }
  gState->ReleaseAny(string, "REALUnlockString");
}

// ---- Instances, exceptions, events

REALobject NewInstance(const char* className) {
  if (!gState) return nullptr;
  State& s = *gState;
  if (!className) {
    s.Problem("PluginNewInstance: null class name");
    return nullptr;
  }
  std::string name = className;
  if (s.refusedClasses.count(name)) return nullptr;
  if (IsExceptionClass(name)) {
    if (!s.Allocate()) return nullptr;
    ExceptionObject* exception = s.MakeException(name);
    return exception ? static_cast<REALobject>(exception->address) : nullptr;
  }
  int index = s.ClassIndex(name, false);
  if (index < 0) {
    s.Problem("PluginNewInstance: unknown class " + name);
    return nullptr;
  }
  if (!s.Allocate()) return nullptr;
  PluginObject* object = s.MakePluginObject(static_cast<size_t>(index), false);
  return object ? static_cast<REALobject>(object->address) : nullptr;
}

REALeventHandler GetEventInstance(REALobject object, RBWord slot) {
  if (!gState) return nullptr;
  State& s = *gState;
  auto* target = s.LiveAs<PluginObject>(object, Kind::PluginObject, "GetEventInstance");
  if (!target) return nullptr;
  size_t index = static_cast<size_t>(slot - kEventSlotBase);
  if (slot < kEventSlotBase || index >= s.events.size() || s.events[index].classIndex != target->classIndex) {
    char text[32];
    snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(slot));
    s.Problem("GetEventInstance: " + std::string(text) + " is no event slot of " + s.Describe(target));
    return nullptr;
  }
  if (!target->events) return nullptr;
  const std::string& declaration =
      s.classes[s.events[index].classIndex].events[s.events[index].eventIndex].declaration;
  if (DeclaredWith(declaration, kProgressParameters)) {
    if (!target->progress) return nullptr;
    static const ProgressHandler* table = ProgressTable(std::make_index_sequence<kMaxEvents>());
    return reinterpret_cast<REALeventHandler>(reinterpret_cast<void*>(table[index]));
  }
  if (!DeclaredWith(declaration, kMessageParameters)) {
    s.Problem("GetEventInstance: no handler of the form " + declaration);
    return nullptr;
  }
  return EventHandler(index);
}

void RaiseException(REALobject object) {
  if (!gState) return;
  State& s = *gState;
  auto* exception = s.LiveAs<ExceptionObject>(object, Kind::Exception, "RuntimeRaiseException");
  if (!exception) return;
  RaisedException raised;
  raised.className = exception->className;
  raised.errorNumber = exception->errorNumber;
  if (exception->message) {
    auto* message = static_cast<StringObject*>(s.Find(exception->message));
    raised.hasMessage = true;
    raised.message.assign(message->bytes, static_cast<size_t>(message->length));
    raised.messageEncoding = message->encoding;
  }
  s.raised.push_back({std::this_thread::get_id(), raised, object});
  s.Retain(exception);
}

// ---- Properties by name

bool NameIs(const char* name, const char* expected) { return name && strcmp(name, expected) == 0; }

std::string Quoted(const char* name) { return name ? "\"" + std::string(name) + "\"" : "(null)"; }

void SetPropValueString(REALobject object, const char* name, REALstring value) {
  if (!gState) return;
  State& s = *gState;
  Handle* handle = s.LiveObject(object, "REALSetPropValueString");
  if (!handle) return;
  if (handle->kind != Kind::Exception || !NameIs(name, "Message")) {
    s.Problem("REALSetPropValueString: " + s.Describe(handle) + " has no string property " + Quoted(name));
    return;
  }
  Handle* incoming = nullptr;
  if (value && !(incoming = s.Live(value, Kind::String, "REALSetPropValueString"))) return;
  auto* exception = static_cast<ExceptionObject*>(handle);
  if (incoming) {
    s.Retain(incoming);
    exception->holds.push_back(value);
  }
  if (REALstring old = exception->message) {
    auto& holds = exception->holds;
    for (auto it = holds.begin(); it != holds.end(); ++it)
      if (*it == old) {
        holds.erase(it);
        break;
      }
    s.ReleaseAny(old, "REALSetPropValueString");
  }
  exception->message = value;
}

// A picture's resolution, in dots per inch: Integer properties, as the
// host's Picture has them.
RBInteger* PictureResolution(Handle* handle, const char* name) {
  if (handle->kind != Kind::Picture) return nullptr;
  auto* picture = static_cast<PictureObject*>(handle);
  if (NameIs(name, "HorizontalResolution")) return &picture->horizontalResolution;
  if (NameIs(name, "VerticalResolution")) return &picture->verticalResolution;
  return nullptr;
}

void SetPropValueInteger(REALobject object, const char* name, RBInteger value) {
  if (!gState) return;
  State& s = *gState;
  Handle* handle = s.LiveObject(object, "REALSetPropValueInteger");
  if (!handle) return;
  if (RBInteger* resolution = PictureResolution(handle, name)) {
    *resolution = value;
    return;
  }
  if (handle->kind != Kind::Exception || !NameIs(name, "ErrorNumber")) {
    s.Problem("REALSetPropValueInteger: " + s.Describe(handle) + " has no integer property " + Quoted(name));
    return;
  }
  static_cast<ExceptionObject*>(handle)->errorNumber = value;
}

bool GetPropValueBool(REALobject object, const char* name, bool* out) {
  if (!gState) return false;
  State& s = *gState;
  Handle* handle = s.LiveObject(object, "REALGetPropValueBool");
  if (!handle) return false;
  if (handle->kind != Kind::Picture || !NameIs(name, "HasAlphaChannel")) {
    s.Problem("REALGetPropValueBool: " + s.Describe(handle) + " has no Boolean property " + Quoted(name));
    return false;
  }
  if (!out) {
    s.Problem("REALGetPropValueBool: null output");
    return false;
  }
  *out = static_cast<PictureObject*>(handle)->style.hasAlpha;
  return true;
}

bool GetPropValueInteger(REALobject object, const char* name, RBInteger* out) {
  if (!gState) return false;
  State& s = *gState;
  Handle* handle = s.LiveObject(object, "REALGetPropValueInteger");
  if (!handle) return false;
  bool width = NameIs(name, "Width");
  RBInteger* resolution = PictureResolution(handle, name);
  if (!resolution && (handle->kind != Kind::Picture || !(width || NameIs(name, "Height")))) {
    s.Problem("REALGetPropValueInteger: " + s.Describe(handle) + " has no integer property " + Quoted(name));
    return false;
  }
  if (!out) {
    s.Problem("REALGetPropValueInteger: null output");
    return false;
  }
  auto* picture = static_cast<PictureObject*>(handle);
  *out = resolution ? *resolution : width ? picture->width : picture->height;
  return true;
}

// No object here has a Double property: a picture's resolution is an
// Integer, and the host answers false for the Double calls.
bool SetPropValueDouble(REALobject object, const char* name, double) {
  if (!gState) return false;
  State& s = *gState;
  if (Handle* handle = s.LiveObject(object, "REALSetPropValueDouble"))
    s.Problem("REALSetPropValueDouble: " + s.Describe(handle) + " has no double property " + Quoted(name));
  return false;
}

bool GetPropValueDouble(REALobject object, const char* name, double*) {
  if (!gState) return false;
  State& s = *gState;
  if (Handle* handle = s.LiveObject(object, "REALGetPropValueDouble"))
    s.Problem("REALGetPropValueDouble: " + s.Describe(handle) + " has no double property " + Quoted(name));
  return false;
}

bool GetPropValueString(REALobject object, const char* name, REALstring* out) {
  if (!gState) return false;
  State& s = *gState;
  Handle* handle = s.LiveObject(object, "REALGetPropValueString");
  if (!handle) return false;
  if (handle->kind != Kind::FolderItem || !NameIs(name, "NativePath")) {
    s.Problem("REALGetPropValueString: " + s.Describe(handle) + " has no string property " + Quoted(name));
    return false;
  }
  if (!out) {
    s.Problem("REALGetPropValueString: null output");
    return false;
  }
  const std::string& path = static_cast<FolderItemObject*>(handle)->path;
  StringObject* string = s.MakeString(path.data(), static_cast<RBInteger>(path.size()), kEncodingUTF8);
  if (!string) return false;
  *out = static_cast<REALstring>(string->address);
  return true;
}

// No macOS file references on this host.
bool FSRefFromFolderItem(REALfolderItem file, void* reference, void* name) {
  if (gState) gState->Live(file, Kind::FolderItem, "REALFSRefFromFolderItem");
  return false;
}

// ---- Classes and methods by name

REALobjectType ObjectType(const char* className) {
  if (!gState) return nullptr;
  State& s = *gState;
  if (!className) {
    s.Problem("pluginObjectType: null class name");
    return nullptr;
  }
  std::string name = className;
  HostKind kind = s.host->Options().kind;
  const char* application = kind == HostKind::Desktop   ? "Application"
                            : kind == HostKind::Console ? "ConsoleApplication"
                                                        : "WebApplication";
  bool known = name == application || IsExceptionClass(name) || name == "Picture" || name == "Graphics" ||
               name == "FolderItem" || name == "MemoryBlock" || s.ClassIndex(name, false) >= 0;
  if (!known) return nullptr;
  return const_cast<std::string*>(&*s.typeTokens.insert(name).first);
}

void* LoadObjectMethod(REALobject object, const char* declaration) {
  if (!gState) return nullptr;
  State& s = *gState;
  if (!declaration) {
    s.Problem("REALLoadObjectMethod: null declaration");
    return nullptr;
  }
  if (s.disabled.count(declaration)) return nullptr;
  Handle* handle = s.LiveObject(object, "REALLoadObjectMethod");
  if (!handle) return nullptr;
  if (handle->kind == Kind::Graphics && strcmp(declaration, kDrawPictureDeclaration) == 0)
    return Gated<&DrawPicture>();
  s.Problem("REALLoadObjectMethod: " + s.Describe(handle) + " has no method \"" + declaration + "\"");
  return nullptr;
}

void* LoadGlobalMethod(const char* module, const char* declaration) {
  if (!gState) return nullptr;
  State& s = *gState;
  if (!declaration) {
    s.Problem("REALLoadGlobalMethod: null declaration");
    return nullptr;
  }
  if (s.disabled.count(declaration)) return nullptr;
  if (!module && strcmp(declaration, kLenBDeclaration) == 0) return Gated<&LenB>();
  s.Problem("REALLoadGlobalMethod: no global method \"" + std::string(declaration) + "\"" +
            (module ? " in module " + std::string(module) : ""));
  return nullptr;
}

}  // namespace

REALeventHandler EventHandler(size_t index) {
  static const REALeventHandler* table = HandlerTable(std::make_index_sequence<kMaxEvents>());
  return index < kMaxEvents ? table[index] : nullptr;
}

void AddObjectEntries(EntryTable& table) {
  table["REALLockObject"] = Gated<&LockObject>();
  table["REALUnlockObject"] = Gated<&UnlockObject>();
  table["REALLockString"] = Gated<&LockString>();
  table["REALUnlockString"] = Gated<&UnlockString>();
  table["PluginNewInstance"] = Gated<&NewInstance>();
  table["GetEventInstance"] = Gated<&GetEventInstance>();
  table["RuntimeRaiseException"] = Gated<&RaiseException>();
  table["REALSetPropValueString"] = Gated<&SetPropValueString>();
  table["REALSetPropValueInteger"] = Gated<&SetPropValueInteger>();
  table["REALSetPropValueInt"] = Gated<&SetPropValueInteger>();
  table["REALGetPropValueBool"] = Gated<&GetPropValueBool>();
  table["REALGetPropValueInteger"] = Gated<&GetPropValueInteger>();
  table["REALGetPropValueInt"] = Gated<&GetPropValueInteger>();
  table["REALGetPropValueString"] = Gated<&GetPropValueString>();
  table["REALSetPropValueDouble"] = Gated<&SetPropValueDouble>();
  table["REALGetPropValueDouble"] = Gated<&GetPropValueDouble>();
  table["REALFSRefFromFolderItem"] = Gated<&FSRefFromFolderItem>();
  table["pluginObjectType"] = Gated<&ObjectType>();
  table["REALLoadObjectMethod"] = Gated<&LoadObjectMethod>();
  table["REALLoadGlobalMethod"] = Gated<&LoadGlobalMethod>();
}

const EntryTable& Entries() {
  static const EntryTable table = [] {
    EntryTable t;
    AddRegistrationEntries(t);
    AddObjectEntries(t);
    AddStringEntries(t);
    AddArrayEntries(t);
    AddMemoryEntries(t);
    AddPictureEntries(t);
    return t;
  }();
  return table;
}

}  // namespace detail
}  // namespace standin
