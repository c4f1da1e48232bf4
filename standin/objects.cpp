// Entry points on objects: reference counts, new instances, exceptions,
// events, property access by name, class and method look-ups.
#include <cstring>
#include <utility>

#include "state.h"

namespace standin {
namespace detail {

namespace {

// NewInstance makes these through MakeException and ObjectType knows them without a registered
// class. Names are compared exactly, case included.
const char* const kExceptionClasses[] = {"NilObjectException", "OutOfMemoryException", "OutOfBoundsException",
                                         "IllegalCastException", "RuntimeException"};

bool IsExceptionClass(const std::string& name) {
  for (const char* known : kExceptionClasses)
    if (name == known) return true;
  return false;
}

// The bare name is the key into handled, raising and programHandlers: "Progress(done as Integer,
// total as Integer) as Boolean" gives "Progress". Without a parenthesis find answers npos and the
// whole text is kept.
std::string EventName(const std::string& declaration) { return declaration.substr(0, declaration.find('(')); }

// The handler of a detached event was called: the plugin kept an answer of
// "GetEventInstance" from before the program removed it (or never had one).
bool Attached(State& s, PluginObject* target, const std::string& event) {
  if (target->handled.count(event)) return true;
  s.Problem("the " + event + " handler of " + s.Describe(target) +
            " was called while none is attached (an answer of GetEventInstance kept from before)");
  return false;
}

// Calls of this thread running inside "REALCallFunctionWithExceptionHandler".
thread_local int tGuardedCalls = 0;

// The exception a handler due to raise throws (one reference, for whoever
// catches it), or null. Its unwinding is real: only
// "REALCallFunctionWithExceptionHandler" catches it.
REALobject DueException(State& s, PluginObject* target, const std::string& event) {
  auto rule = target->raising.find(event);
  // Each call counts the rule down by one. With calls at 3, two calls leave 2 and 1 and answer
  // null; the third reaches 0 and goes on to raise.
  if (rule == target->raising.end() || --rule->second.calls > 0) return nullptr;
  // Copied first, because erasing the rule ends the string it holds. With the rule gone, later
  // calls of this event answer null until a new one is set.
  const std::string className = rule->second.className;
  target->raising.erase(rule);
  ExceptionObject* exception = s.MakeException(className);
  if (!exception) return nullptr;
  // The count belongs to the thread, so a guard on another thread does not help here. The problem
  // is only noted; the exception is still returned and thrown.
  if (tGuardedCalls == 0)
    s.Problem(
        "the " + event + " handler of " + s.Describe(target) +
        " raised outside REALCallFunctionWithExceptionHandler: its exception unwinds through the plugin");
  return static_cast<REALobject>(exception->address);
}

// Common body of the message handlers; index is a position in the host's events. Checks, log entry
// and due exception are settled under the lock, then the test's action, the program's handler and
// last the throw follow without it.
void RaiseEvent(size_t index, REALobject object, REALstring message) {
  State* s = gState;
  if (!s) return;
  // The test's action and the program's handler run outside the host's
  // lock, as a program's handler runs on its own thread while other
  // threads go on.
  std::function<void(const EventRecord&)> action;
  void* given = nullptr;
  REALobject raised = nullptr;
  EventRecord record;
  {
    // GetEventInstance hands these functions to the plugin as plain pointers, with no Gated around
    // them, so the lock is taken here.
    const HostGate gate(s->gate);
    auto* target = s->LiveAs<PluginObject>(object, Kind::PluginObject, "event handler");
    if (!target) return;
    // The handler table has kMaxEvents entries whatever number of events is registered, so the
    // range is tested before the class. A slot belongs to one class, and an object of another
    // class must not use its handler.
    if (index >= s->events.size() || s->events[index].classIndex != target->classIndex) {
      s->Problem("event handler of another class called with " + s->Describe(target));
      return;
    }
    const ClassInfo& cls = s->classes[target->classIndex];
    record.event = EventName(cls.events[s->events[index].eventIndex].declaration);
    if (!Attached(*s, target, record.event)) return;
    // A null message leaves hasMessage false, which keeps it apart from an empty string. A handle
    // that is no live string is logged the same way, and the event still goes on.
    if (message) {
      if (auto* text = s->LiveAs<StringObject>(message, Kind::String, "event message")) {
        record.hasMessage = true;
        record.message.assign(text->bytes, static_cast<size_t>(text->length));
        record.encoding = text->encoding;
      }
    }
    // Logged before anything can throw, so a call that raises is in the log too.
    target->eventLog.push_back(record);
    // A copy: the action may end the object, and its handle with it.
    action = target->onEvent;
    auto program = target->programHandlers.find(record.event);
    if (program != target->programHandlers.end()) given = program->second;
    // Needs the lock, since it changes the object's rules and makes a new exception. The throw
    // itself waits until the lock is gone.
    raised = DueException(*s, target, record.event);
  }
  if (action) action(record);
  if (given) reinterpret_cast<REALeventHandler>(given)(object, message);
  // Last, so that the action and the program's handler have both run even when this call raises.
  if (raised) throw HandlerException{raised};
}

// The plugin calls a handler with the object and message alone, so the index has to be part of the
// function: Handler<3> passes 3 to RaiseEvent.
template <size_t I>
void Handler(REALobject object, REALstring message) {
  RaiseEvent(I, object, message);
}

// Expands the index sequence into one function pointer per index. The table is static, so the
// pointer returned stays good for the life of the program.
template <size_t... I>
const REALeventHandler* HandlerTable(std::index_sequence<I...>) {
  static const REALeventHandler table[] = {&Handler<I>...};
  return table;
}

// The true form of the pointers in ProgressTable and of a program's own Progress handler. They
// travel as REALeventHandler or void* and must be cast back to this before a call.
typedef RBBoolean (*ProgressHandler)(REALobject, RBInteger, RBInteger);

// A "Progress(done as Integer, total as Integer) as Boolean" handler:
// logged, then answered by the test's reply (or the program's handler).
RBBoolean RaiseProgress(size_t index, REALobject object, RBInteger done, RBInteger total) {
  State* s = gState;
  if (!s) return false;
  ProgressReply reply;
  void* given = nullptr;
  {
    const HostGate gate(s->gate);
    auto* target = s->LiveAs<PluginObject>(object, Kind::PluginObject, "progress handler");
    if (!target) return false;
    if (index >= s->events.size() || s->events[index].classIndex != target->classIndex) {
      s->Problem("progress handler of another class called with " + s->Describe(target));
      return false;
    }
    if (!Attached(*s, target, "Progress")) return false;
    // A copy, as the reply is called after the lock is released and may end the object that holds
    // it.
    reply = target->progressReply;
    auto program = target->programHandlers.find("Progress");
    if (program != target->programHandlers.end()) given = program->second;
  }
  // The reply runs outside the host's lock, like the event's action.
  bool answer = reply ? reply(done, total) : false;
  // The program's handler has the last word: its answer replaces the reply's, though the reply has
  // been called as well.
  if (given) answer = reinterpret_cast<ProgressHandler>(given)(object, done, total) != 0;
  REALobject raised = nullptr;
  {
    const HostGate gate(s->gate);
    // Looked up again, because the reply or the handler ran without the lock and may have released
    // the object. If it is gone, nothing is logged or raised and the answer is still returned.
    if (auto* target = s->LiveAs<PluginObject>(object, Kind::PluginObject, "progress handler")) {
      // Logged only now, unlike in RaiseEvent, because the entry includes the answer.
      target->progressLog.push_back({done, total, answer});
      raised = DueException(*s, target, "Progress");
    }
  }
  // A raise replaces the return value; the answer then shows only in the log.
  if (raised) throw HandlerException{raised};
  return answer;
}

template <size_t I>
RBBoolean ProgressHandlerAt(REALobject object, RBInteger done, RBInteger total) {
  return RaiseProgress(I, object, done, total);
}

// The counterpart of HandlerTable for the three-argument form. Both use the same index, so an
// event's position finds its entry in either.
template <size_t... I>
const ProgressHandler* ProgressTable(std::index_sequence<I...>) {
  static const ProgressHandler table[] = {&ProgressHandlerAt<I>...};
  return table;
}

// The handler's signature follows the event's declaration, as a host's
// compiled handler would.
constexpr const char* kProgressParameters = "(done as Integer, total as Integer) as Boolean";
// Compared character by character, so "(msg As String)" would not match.
constexpr const char* kMessageParameters = "(msg as string)";

// Compares everything from the first parenthesis to the end, result type included. For
// "Progress(done as Integer, total as Integer) as Boolean" that is from position 8 on. A
// declaration without a parenthesis matches neither form.
bool DeclaredWith(const std::string& declaration, const char* parameters) {
  size_t open = declaration.find('(');
  return open != std::string::npos && declaration.compare(open, std::string::npos, parameters) == 0;
}

// ---- Reference counts

void LockObject(REALobject object) {
  // Without a host the entry points do nothing, so a call made before the host exists or after it
  // ended has no effect.
  if (!gState) return;
  if (Handle* handle = gState->LiveObject(object, "REALLockObject")) gState->Retain(handle);
}

// The kind is looked up first, so that a string passed by mistake keeps its count and is noted.
// Null and handles unknown to Find go on to ReleaseAny under this entry's name.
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

// The mirror of UnlockObject: an object passed here is noted and keeps its count.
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
  // A refused class answers null with no problem noted, unlike an unknown one: the plugin is meant
  // to meet this failure and cope with it.
  if (s.refusedClasses.count(name)) return nullptr;
  // Exceptions have no entry among the registered classes, so they must be picked out before
  // ClassIndex, which would not know them.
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

// Turns a slot into the function the plugin calls to fire that event. Null means either that
// nothing is attached now, which is normal, or that the slot or declaration was wrong, which is
// also noted.
REALeventHandler GetEventInstance(REALobject object, RBWord slot) {
  if (!gState) return nullptr;
  State& s = *gState;
  auto* target = s.LiveAs<PluginObject>(object, Kind::PluginObject, "GetEventInstance");
  if (!target) return nullptr;
  // A slot is its event's index plus kEventSlotBase, so base + 2 is index 2. The difference means
  // nothing for a slot below the base; the next test rejects such a slot before index is used.
  size_t index = static_cast<size_t>(slot - kEventSlotBase);
  if (slot < kEventSlotBase || index >= s.events.size() || s.events[index].classIndex != target->classIndex) {
    char text[32];
    // At most "0x", 16 digits and the closing null, 19 bytes of the 32.
    snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(slot));
    s.Problem("GetEventInstance: " + std::string(text) + " is no event slot of " + s.Describe(target));
    return nullptr;
  }
  const std::string& declaration =
      s.classes[s.events[index].classIndex].events[s.events[index].eventIndex].declaration;
  // As of now: handlers come and go.
  if (!target->handled.count(EventName(declaration))) return nullptr;
  // The declaration decides which table answers, because the plugin will call the pointer with the
  // arguments declared there.
  if (DeclaredWith(declaration, kProgressParameters)) {
    static const ProgressHandler* table = ProgressTable(std::make_index_sequence<kMaxEvents>());
    // Only the type is changed for the return. The plugin must call it with the three Progress
    // arguments, as the function behind it still has that form.
    return reinterpret_cast<REALeventHandler>(reinterpret_cast<void*>(table[index]));
  }
  // Any form but the two known ones has no function to match, so it is noted rather than answered
  // with a handler of the wrong signature.
  if (!DeclaredWith(declaration, kMessageParameters)) {
    s.Problem("GetEventInstance: no handler of the form " + declaration);
    return nullptr;
  }
  return EventHandler(index);
}

// Runs the callback and turns a HandlerException thrown below it into a return value. The throw
// comes from RaiseEvent or RaiseProgress, up through the plugin's own frames.
REALobject CallWithExceptionHandler(void (*callback)(void*), void* data) {
  if (!gState) return nullptr;
  if (!callback) {
    // This entry is not gated, so it takes the lock for the note alone. Around the callback no
    // lock is held.
    const HostGate gate(gState->gate);
    gState->Problem("REALCallFunctionWithExceptionHandler: null callback");
    return nullptr;
  }
  // A count, not a flag, because guarded calls can nest: an inner one makes it 2, and its end
  // leaves the outer one guarded at 1.
  ++tGuardedCalls;
  try {
    callback(data);
  } catch (const HandlerException& raised) {
    --tGuardedCalls;
    // The reference DueException made passes to the caller with the handle.
    return raised.exception;
  }
  --tGuardedCalls;
  // Null tells the caller that the callback ended without raising.
  return nullptr;
}

// The event handlers a program adds at run time (hosts from 2020r1), by
// event name; handler is the program's, of the event's own form.
RBBoolean AddEventHandler(REALobject object, const char* event, void* handler) {
  if (!gState) return false;
  auto* target = gState->LiveAs<PluginObject>(object, Kind::PluginObject, "REALAddEventHandler");
  // SetHandled comes last in the chain, so it changes nothing when the object, name or handler is
  // missing. If it refuses, the handler is not stored.
  if (!target || !event || !handler || !gState->SetHandled(target, event, true)) return false;
  // Assignment replaces any handler kept under the same name, so an event has one program handler
  // at a time.
  target->programHandlers[event] = handler;
  return true;
}

RBBoolean RemoveEventHandler(REALobject object, const char* event, void* handler) {
  if (!gState) return false;
  auto* target = gState->LiveAs<PluginObject>(object, Kind::PluginObject, "REALRemoveEventHandler");
  if (!target || !event) return false;
  auto given = target->programHandlers.find(event);
  // The handler must be the very pointer that was added. Any other, or an event with none added,
  // answers false and leaves the event attached.
  if (given == target->programHandlers.end() || given->second != handler) return false;
  return gState->SetHandled(target, event, false);
}

// event is the bare name, such as "Progress", since handled is keyed by EventName's result. A null
// name answers false.
RBBoolean IsEventHandled(REALobject object, const char* event) {
  if (!gState) return false;
  auto* target = gState->LiveAs<PluginObject>(object, Kind::PluginObject, "REALIsEventHandled");
  return target && event && target->handled.count(event) > 0;
}

// Nothing is thrown here: the exception is copied into the host's list with the calling thread's
// id, and control returns to the plugin.
void RaiseException(REALobject object) {
  if (!gState) return;
  State& s = *gState;
  auto* exception = s.LiveAs<ExceptionObject>(object, Kind::Exception, "RuntimeRaiseException");
  if (!exception) return;
  RaisedException raised;
  raised.className = exception->className;
  raised.errorNumber = exception->errorNumber;
  if (exception->message) {
    // SetPropValueString leaves the exception a reference to its message, so the string is
    // expected to be found. Text and encoding are copied, and later changes to the exception do
    // not reach the record.
    auto* message = static_cast<StringObject*>(s.Find(exception->message));
    raised.hasMessage = true;
    raised.message.assign(message->bytes, static_cast<size_t>(message->length));
    raised.messageEncoding = message->encoding;
  }
  s.raised.push_back({std::this_thread::get_id(), raised, object});
  // The list keeps the handle, so it takes a reference of its own; the plugin may then unlock the
  // exception without ending it.
  s.Retain(exception);
}

// ---- Properties by name

bool NameIs(const char* name, const char* expected) { return name && strcmp(name, expected) == 0; }

// For problem texts: a null name shows as (null) without quotes, apart from a name that is empty.
std::string Quoted(const char* name) { return name ? "\"" + std::string(name) + "\"" : "(null)"; }

// Replaces an exception's message. The exception owns one reference to it, shown by one entry in
// holds, and both must change together with message.
RBBoolean SetPropValueString(REALobject object, const char* name, REALstring value) {
  if (!gState) return false;
  State& s = *gState;
  Handle* handle = s.LiveObject(object, "REALSetPropValueString");
  if (!handle) return false;
  if (handle->kind != Kind::Exception || !NameIs(name, "Message")) {
    s.Problem("REALSetPropValueString: " + s.Describe(handle) + " has no string property " + Quoted(name));
    return false;
  }
  Handle* incoming = nullptr;
  // A null value is allowed and clears the message. A value that is no live string changes
  // nothing.
  if (value && !(incoming = s.Live(value, Kind::String, "REALSetPropValueString"))) return false;
  auto* exception = static_cast<ExceptionObject*>(handle);
  if (incoming) {
    // The new string is retained before the old one is released, in case they are the same. With
    // the exception as sole owner the count goes 1, 2, 1; the other order would pass through 0 and
    // end the string.
    s.Retain(incoming);
    exception->holds.push_back(value);
  }
  if (REALstring old = exception->message) {
    auto& holds = exception->holds;
    // Only the first match goes. When the same string is set again, holds has it twice at this
    // point and must keep one.
    for (auto it = holds.begin(); it != holds.end(); ++it)
      if (*it == old) {
        holds.erase(it);
        break;
      }
    s.ReleaseAny(old, "REALSetPropValueString");
  }
  exception->message = value;
  return true;
}

// A picture's resolution, in dots per inch: Integer properties, as the
// SDK's example sets them, or Doubles on a host that plays the other kind.
double* PictureResolution(Handle* handle, const char* name) {
  // Answers the field itself, so setters and getters share one look-up. Null means no such
  // property; a field found on a host of the other number type means the wrong type, which callers
  // answer with a plain false.
  if (handle->kind != Kind::Picture) return nullptr;
  auto* picture = static_cast<PictureObject*>(handle);
  if (NameIs(name, "HorizontalResolution")) return &picture->horizontalResolution;
  if (NameIs(name, "VerticalResolution")) return &picture->verticalResolution;
  return nullptr;
}

// Uses gState unchecked; its callers have all tested it first.
bool DoubleResolution() { return gState->host->Options().doubleResolution; }

RBBoolean SetPropValueInteger(REALobject object, const char* name, RBInteger value) {
  if (!gState) return false;
  State& s = *gState;
  Handle* handle = s.LiveObject(object, "REALSetPropValueInteger");
  if (!handle) return false;
  if (double* resolution = PictureResolution(handle, name)) {
    // A property of another type: the host answers false.
    if (DoubleResolution()) return false;
    *resolution = static_cast<double>(value);
    return true;
  }
  if (handle->kind != Kind::Exception || !NameIs(name, "ErrorNumber")) {
    s.Problem("REALSetPropValueInteger: " + s.Describe(handle) + " has no integer property " + Quoted(name));
    return false;
  }
  // For an exception the name was just tested, so the value goes in as given, with no range
  // applied.
  static_cast<ExceptionObject*>(handle)->errorNumber = value;
  return true;
}

RBBoolean GetPropValueBool(REALobject object, const char* name, RBBoolean* out) {
  if (!gState) return false;
  State& s = *gState;
  Handle* handle = s.LiveObject(object, "REALGetPropValueBool");
  if (!handle) return false;
  // The answer comes from the picture's style, not from its pixels. Mask clears the flag, so a
  // mask answers false.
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
  double* resolution = PictureResolution(handle, name);
  // The wrong number type answers false before out is looked at, and without a problem, as a
  // plugin may try Integer first and then Double.
  if (resolution && DoubleResolution()) return false;
  // Past this test the handle is a picture: a resolution is found only on pictures, and otherwise
  // the kind is tested here. The cast below relies on it.
  if (!resolution && (handle->kind != Kind::Picture || !(width || NameIs(name, "Height")))) {
    s.Problem("REALGetPropValueInteger: " + s.Describe(handle) + " has no integer property " + Quoted(name));
    return false;
  }
  if (!out) {
    s.Problem("REALGetPropValueInteger: null output");
    return false;
  }
  auto* picture = static_cast<PictureObject*>(handle);
  *out = resolution ? static_cast<RBInteger>(*resolution) : width ? picture->width : picture->height;
  return true;
}

// Only a picture's resolution is a Double, on a host that plays that kind.
RBBoolean SetPropValueDouble(REALobject object, const char* name, double value) {
  if (!gState) return false;
  State& s = *gState;
  Handle* handle = s.LiveObject(object, "REALSetPropValueDouble");
  if (!handle) return false;
  double* resolution = PictureResolution(handle, name);
  if (resolution && DoubleResolution()) {
    *resolution = value;
    return true;
  }
  // An Integer property: the host answers false.
  if (resolution) return false;
  // Reached only when no resolution was found, so a resolution of the other type is never noted as
  // a problem.
  s.Problem("REALSetPropValueDouble: " + s.Describe(handle) + " has no double property " + Quoted(name));
  return false;
}

bool GetPropValueDouble(REALobject object, const char* name, double* out) {
  if (!gState) return false;
  State& s = *gState;
  Handle* handle = s.LiveObject(object, "REALGetPropValueDouble");
  if (!handle) return false;
  double* resolution = PictureResolution(handle, name);
  if (resolution && DoubleResolution() && out) {
    *out = *resolution;
    return true;
  }
  if (resolution) return false;
  s.Problem("REALGetPropValueDouble: " + s.Describe(handle) + " has no double property " + Quoted(name));
  return false;
}

// The result is a long, so false and true come back as 0 and 1.
long GetPropValueString(REALobject object, const char* name, REALstring* out) {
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
  // Every call makes a new string from the path, as UTF-8, so changes to one answer do not touch
  // the FolderItem. out is written only after the string exists.
  StringObject* string = s.MakeString(path.data(), static_cast<RBInteger>(path.size()), kEncodingUTF8);
  if (!string) return false;
  *out = static_cast<REALstring>(string->address);
  return true;
}

// No macOS file references on this host.
bool FSRefFromFolderItem(REALfolderItem file, void* reference, void* name) {
  // Called for its check alone, so a handle that is no live FolderItem is still noted although the
  // answer is false either way.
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
  // Only the application class of the host's own kind is known. On a console host
  // "ConsoleApplication" gets a token while "Application" and "WebApplication" get null, so a
  // plugin can tell the kinds apart.
  HostKind kind = s.host->Options().kind;
  const char* application = kind == HostKind::Desktop   ? "Application"
                            : kind == HostKind::Console ? "ConsoleApplication"
                                                        : "WebApplication";
  bool known = name == application || IsExceptionClass(name) || name == "Picture" || name == "Graphics" ||
               name == "FolderItem" || name == "MemoryBlock" || s.ClassIndex(name, false) >= 0;
  // An unknown class is a fair question here, so null comes without a problem, unlike in
  // NewInstance.
  if (!known) return nullptr;
  // The token is the address of the name inside the set. insert finds a name already there, so
  // asking twice gives the same pointer. The string must not be changed through it, being a key of
  // the set.
  return const_cast<std::string*>(&*s.typeTokens.insert(name).first);
}

void* LoadObjectMethod(REALobject object, const char* declaration) {
  if (!gState) return nullptr;
  State& s = *gState;
  if (!declaration) {
    s.Problem("REALLoadObjectMethod: null declaration");
    return nullptr;
  }
  // A disabled declaration answers null quietly, before the object is looked at, just as on a host
  // that lacks the method.
  if (s.disabled.count(declaration)) return nullptr;
  Handle* handle = s.LiveObject(object, "REALLoadObjectMethod");
  if (!handle) return nullptr;
  // The whole declaration has to match, not only the method's name, since the plugin calls the
  // pointer with the signature it wrote.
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
  // LenB is global, so it is found only with a null module; naming one leads to the problem below.
  if (!module && strcmp(declaration, kLenBDeclaration) == 0) return Gated<&LenB>();
  s.Problem("REALLoadGlobalMethod: no global method \"" + std::string(declaration) + "\"" +
            (module ? " in module " + std::string(module) : ""));
  return nullptr;
}

}  // namespace

// The table is built on the first call. An index past its end answers null instead of reading
// beyond it.
REALeventHandler EventHandler(size_t index) {
  static const REALeventHandler* table = HandlerTable(std::make_index_sequence<kMaxEvents>());
  return index < kMaxEvents ? table[index] : nullptr;
}

// The functions bound through Gated take no lock themselves. A new entry that calls back into the
// plugin has to be bound like REALCallFunctionWithExceptionHandler instead.
void AddObjectEntries(EntryTable& table) {
  table["REALLockObject"] = Gated<&LockObject>();
  table["REALUnlockObject"] = Gated<&UnlockObject>();
  table["REALLockString"] = Gated<&LockString>();
  table["REALUnlockString"] = Gated<&UnlockString>();
  table["PluginNewInstance"] = Gated<&NewInstance>();
  table["GetEventInstance"] = Gated<&GetEventInstance>();
  table["RuntimeRaiseException"] = Gated<&RaiseException>();
  // Not gated: the plugin's callback calls the host in turn.
  table["REALCallFunctionWithExceptionHandler"] = reinterpret_cast<void*>(&CallWithExceptionHandler);
  table["REALAddEventHandler"] = Gated<&AddEventHandler>();
  table["REALRemoveEventHandler"] = Gated<&RemoveEventHandler>();
  table["REALIsEventHandled"] = Gated<&IsEventHandled>();
  table["REALSetPropValueString"] = Gated<&SetPropValueString>();
  table["REALSetPropValueInteger"] = Gated<&SetPropValueInteger>();
  // Two names for one function, so a plugin may look up either.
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

// Built once, by the first caller; C++ makes other threads wait until it is complete. It is const
// afterwards, so it can be read without the lock.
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
