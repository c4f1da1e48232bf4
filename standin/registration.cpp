// Registration: the host reads class, module and method records in the
// layout their version word names, fills in the words that are the host's,
// and keeps copies of everything it read.
#include <cstring>

#include "state.h"

namespace standin {
namespace detail {

namespace {

// The class-definition version a host of this version takes.
RBWord ExpectedClassVersion(const HostOptions& options) {
  // A missing version counts as 0.0 and so falls through to 9. The steps run from newest to oldest
  // and the first match wins, so they must stay in descending order: 2019.1 gives 13, 2013.02
  // gives 11, 2012.5 gives 10.
  double v = options.hasVersion ? options.version : 0.0;
  if (v >= 2013.04) return 13;
  if (v >= 2013.03) return 12;
  if (v >= 2013.0) return 11;
  if (v >= 2012.0) return 10;
  return 9;
}

// True only when there is at least one entry to read. A count of zero is no problem, whether the
// table is null or not; a negative count, or a null table with a positive count, is reported and
// the caller then treats the table as empty.
bool TableUsable(const void* table, RBInteger count, const std::string& what) {
  if (count < 0) {
    gState->Problem("PluginRegisterClass: " + what + " count is negative");
    return false;
  }
  if (count > 0 && !table) {
    gState->Problem("PluginRegisterClass: " + what + " table is null with a count of " +
                    std::to_string(count));
    return false;
  }
  return count > 0;
}

// Copies the text into the host's memory. Null is reported and read as an empty string, since
// building a std::string from a null pointer is undefined; the rest of the record is still read.
std::string Text(const char* text, const std::string& what) {
  if (!text) {
    gState->Problem("registration: " + what + " without text");
    return "";
  }
  return text;
}

// Entry fixes the distance from one table entry to the next, so it must be the layout the record's
// version names. With the wrong type, entries after the first would be read from the wrong place.
template <typename Entry>
std::vector<MethodInfo> ReadMethods(const Entry* table, RBInteger count, const std::string& what) {
  std::vector<MethodInfo> methods;
  if (!TableUsable(table, count, what)) return methods;
  for (RBInteger i = 0; i < count; ++i) {
    MethodInfo info;
    info.function = table[i].function;
    info.setter = table[i].setterFunction;
    info.declaration = Text(table[i].declaration, what + " declaration");
    info.flags = table[i].flags;
    // One of the two pointers is enough. An entry with neither is reported but still kept, so
    // positions in the result match those in the plugin's table.
    if (!info.function && !info.setter)
      gState->Problem("registration: " + what + " \"" + info.declaration + "\" has no function");
    methods.push_back(info);
  }
  return methods;
}

template <typename Entry>
std::vector<PropertyInfo> ReadProperties(const Entry* table, RBInteger count, const std::string& what) {
  std::vector<PropertyInfo> properties;
  if (!TableUsable(table, count, what)) return properties;
  for (RBInteger i = 0; i < count; ++i) {
    PropertyInfo info;
    // Read before the group, because the group's problem text quotes the name.
    info.name = Text(table[i].name, what + " name");
    info.group = Text(table[i].group, what + " \"" + info.name + "\" group");
    info.type = Text(table[i].type, what + " type");
    info.flags = table[i].flags;
    info.getter = table[i].getter;
    info.setter = table[i].setter;
    info.param = table[i].param;
    properties.push_back(info);
  }
  return properties;
}

// The template arguments must all belong to one layout. Problems inside the record are noted while
// reading goes on, so one pass reports as many as it can and still returns a ClassInfo.
template <typename Record, typename Property, typename Method, typename Event, typename Constant>
ClassInfo ReadRecord(Record* record, bool extension) {
  State& s = *gState;
  ClassInfo info;
  info.name = Text(record->name, "class");
  info.version = record->version;
  info.record = record;
  info.dataSize = record->dataSize;
  info.flags = record->flags;
  info.extension = extension;
  info.constructor = record->constructor;
  info.destructor = record->destructor;
  info.word16 = record->reserved16;
  info.word17 = record->reserved17;
  if (info.dataSize < 0) s.Problem("PluginRegisterClass: " + info.name + " has a negative size");
  const std::string of = " of " + info.name;
  info.properties =
      ReadProperties(static_cast<Property*>(record->properties), record->propertyCount, "property" + of);
  info.sharedProperties = ReadProperties(static_cast<Property*>(record->sharedProperties),
                                         record->sharedPropertyCount, "shared property" + of);
  info.methods = ReadMethods(static_cast<Method*>(record->methods), record->methodCount, "method" + of);
  info.sharedMethods = ReadMethods(static_cast<Method*>(record->sharedMethods), record->sharedMethodCount,
                                   "shared method" + of);
  Constant* constants = record->constants;
  if (TableUsable(constants, record->constantCount, "constant" + of))
    for (RBInteger i = 0; i < record->constantCount; ++i)
      info.constants.push_back({Text(constants[i].declaration, "constant" + of), constants[i].flags});
  Event* events = record->events;
  if (TableUsable(events, record->eventCount, "event" + of)) {
    for (RBInteger i = 0; i < record->eventCount; ++i) {
      // Event numbers run on across all classes. If the first class has two events, the next
      // class's first event gets index 2 and slot kEventSlotBase + 2, so slot minus base leads
      // back to its entry in s.events.
      size_t index = s.events.size();
      // Checked before a slot is written, so no slot reaches kEventSlotBase + kMaxEvents. The
      // events left over get no slot and are not listed, but the class itself is still registered.
      if (index >= kMaxEvents) {
        s.Problem("PluginRegisterClass: more events than this host can serve");
        break;
      }
      // The host takes the entry it read: in the older layout, the copy.
      events[i].hostSlot = kEventSlotBase + index;
      info.events.push_back({Text(events[i].declaration, "event" + of), events[i].hostSlot});
      // The class being read is not in s.classes yet, so the current size is the index it is about
      // to get. This holds only while RegisterClassRecord appends the result before any other
      // class is added.
      s.events.push_back({s.classes.size(), static_cast<size_t>(i)});
    }
  }
  // For an extension the record's slot word is left untouched and instanceOffset stays 0.
  if (!extension) {
    record->hostSlot = kInstanceOffset;
    info.instanceOffset = kInstanceOffset;
  }
  return info;
}

// The host reads records in the layout the plugin registered last before
// its first record (a plugin registers the current version first, as the
// glue does, and then, for an older host, the one that host reads).
void FirstRecord() {
  State& s = *gState;
  // Runs its check once. Later version calls are checked in RegisterPluginVersion itself, which
  // relies on this flag.
  if (s.recordsRegistered) return;
  s.recordsRegistered = true;
  RBWord expected = ExpectedClassVersion(s.host->Options());
  // -1 means no version was registered yet, which is not reported here. On a host that takes 10,
  // registering 13 and then 10 passes, while 13 alone is one problem.
  if (s.pluginVersion != -1 && static_cast<RBWord>(s.pluginVersion) != expected)
    s.Problem("RegisterPluginVersion: " + std::to_string(s.pluginVersion) + " where this host takes " +
              std::to_string(expected));
}

void RegisterClassRecord(void* record, bool extension) {
  State& s = *gState;
  // Comes before the null check, so even a null record ends the time in which the plugin may still
  // change its version unchecked.
  FirstRecord();
  const char* who = extension ? "PluginRegisterClassExtension" : "PluginRegisterClass";
  if (!record) {
    s.Problem(std::string(who) + ": null record");
    return;
  }
  // The version is the first word in either layout, so it can be read before the record's type is
  // known.
  RBWord version = *static_cast<RBWord*>(record);
  ClassInfo info;
  if (version == 9) {
    info = ReadRecord<REALclassDefinition9, REALproperty9, REALmethodDefinition9, REALevent9, REALconstant9>(
        static_cast<REALclassDefinition9*>(record), extension);
  } else if (version >= 10 && version <= 13) {
    info = ReadRecord<REALclassDefinition, REALproperty, REALmethodDefinition, REALevent, REALconstant>(
        static_cast<REALclassDefinition*>(record), extension);
  } else {
    // Without a known layout no other word can be read, not even the name, so nothing is
    // registered.
    s.Problem(std::string(who) + ": unknown class-definition version " + std::to_string(version));
    return;
  }
  // A known version that is not the expected one is reported, yet the record has been read by its
  // own layout and is kept.
  RBWord expected = ExpectedClassVersion(s.host->Options());
  if (version != expected)
    s.Problem(std::string(who) + ": " + info.name + " carries version " + std::to_string(version) +
              " where this host takes " + std::to_string(expected));
  // Looked up before the record is appended, or it would find itself. A duplicate is reported and
  // still appended, which keeps the class indexes stored with its events right.
  if (s.ClassIndex(info.name, extension) >= 0)
    s.Problem(std::string(who) + ": " + info.name + " registered twice");
  s.classes.push_back(std::move(info));
}

double GetRBVersion() { return gState ? gState->host->Options().version : 0.0; }

void RegisterPluginVersion(RBInteger version) {
  if (!gState) return;
  // Each call replaces the last, so the check at the first record sees the latest version.
  gState->pluginVersion = version;
  RBWord expected = ExpectedClassVersion(gState->host->Options());
  if (gState->recordsRegistered && static_cast<RBWord>(version) != expected)
    gState->Problem("RegisterPluginVersion: " + std::to_string(version) + " where this host takes " +
                    std::to_string(expected));
}

// The parameter type does not decide the layout: the pointer goes on untyped, and the version word
// picks the older or the current one.
void PluginRegisterClass(REALclassDefinition* record) {
  if (gState) RegisterClassRecord(record, false);
}

void PluginRegisterClassExtension(REALclassDefinition* record) {
  if (gState) RegisterClassRecord(record, true);
}

void PluginRegisterModule(REALmoduleDefinition* record) {
  if (!gState) return;
  State& s = *gState;
  FirstRecord();
  if (!record) {
    s.Problem("PluginRegisterModule: null record");
    return;
  }
  ModuleInfo info;
  info.name = Text(record->name, "module");
  info.version = record->version;
  RBWord expected = ExpectedClassVersion(s.host->Options());
  if (record->version != expected)
    s.Problem("PluginRegisterModule: " + info.name + " carries version " + std::to_string(record->version) +
              " where this host takes " + std::to_string(expected));
  // The entry layout follows from the type of the record's method pointer; the module's version
  // word is compared but selects nothing.
  info.methods = ReadMethods(record->methods, record->methodCount, "method of " + info.name);
  for (const ModuleInfo& module : s.modules)
    if (module.name == info.name) s.Problem("PluginRegisterModule: " + info.name + " twice");
  s.modules.push_back(std::move(info));
}

void PluginRegisterMethod(REALmethodDefinition* record) {
  if (!gState) return;
  FirstRecord();
  if (!record) {
    gState->Problem("PluginRegisterMethod: null record");
    return;
  }
  // The first four words are the same in both layouts.
  auto methods = ReadMethods(reinterpret_cast<REALmethodDefinition9*>(record), 1, "global method");
  // The record was read as a table of one entry, so the entry size, which may differ between
  // layouts, never comes into play.
  gState->globals.insert(gState->globals.end(), methods.begin(), methods.end());
}

}  // namespace

// Expects the method name first, ended by a space, a parenthesis or the end of the text. For class
// C, "Foo" becomes "Foo(extends ref as C)" and "Foo as Integer" becomes "Foo(extends ref as C) as
// Integer".
std::string WithClassParameter(const std::string& declaration, const std::string& className) {
  size_t at = declaration.find_first_of(" (");
  if (at == std::string::npos) return declaration + "(extends ref as " + className + ")";
  if (declaration[at] == ' ')
    return declaration.substr(0, at) + "(extends ref as " + className + ")" + declaration.substr(at);
  // The old opening parenthesis is skipped, as the new one replaces it: "Foo(x as Integer)"
  // becomes "Foo(extends ref as C, x as Integer)".
  return declaration.substr(0, at) + "(extends ref as " + className + ", " + declaration.substr(at + 1);
}

// The functions above have internal linkage and are reached through this table, so each key must
// be spelled exactly as the plugin asks for it; only the version getter carries the REAL prefix.
void AddRegistrationEntries(EntryTable& table) {
  table["REALGetRBVersion"] = Gated<&GetRBVersion>();
  table["RegisterPluginVersion"] = Gated<&RegisterPluginVersion>();
  table["PluginRegisterClass"] = Gated<&PluginRegisterClass>();
  table["PluginRegisterClassExtension"] = Gated<&PluginRegisterClassExtension>();
  table["PluginRegisterModule"] = Gated<&PluginRegisterModule>();
  table["PluginRegisterMethod"] = Gated<&PluginRegisterMethod>();
}

}  // namespace detail
}  // namespace standin
