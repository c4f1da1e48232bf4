// Loading, registration in both record layouts, objects, events, reference
// counting and exceptions.
#include "library.h"

#include <algorithm>
#include <cstddef>

#include "standin_test.h"

using standin::Host;
using standin::HostOptions;

namespace {

// ---- A hand-made class: three standard properties, one with accessors,
// one method, two events, one constant.

struct TestData {
  // Construct sets this to 7, so a Number read before any write proves that the constructor ran on
  // this instance.
  RBInteger number;
  bool flag;
  // The field holds a reference of its own, taken when the host's standard setter stores a string
  // and given back by Destruct.
  REALstring text;
};

// Shared by the tests of this process, so a test that checks a count zeroes it first.
int gConstructed = 0, gDestructed = 0;
RBInteger gLastSet = 0;
// Register copies it from the record, so Data works only after a registration and follows the
// latest one.
RBWord gSlot = 0;  // instance offset as the host wrote it

TestData* Data(REALobject object) {
  return reinterpret_cast<TestData*>(reinterpret_cast<char*>(object) + gSlot);
}
// Sets number alone. Destruct tests text for null, so the instance data has to start out zeroed.
void Construct(REALobject object) {
  ++gConstructed;
  Data(object)->number = 7;
}
void Destruct(REALobject object) {
  ++gDestructed;
  // Locking and unlocking a string share one signature, hence the Lock type for the Unlock entry.
  // Without this release a string left in Text would show up as a leak in Finish.
  if (REALstring text = Data(object)->text) Entry<REALLockStringProc>("REALUnlockString")(text);
}
// Mixes the argument with instance data, so a wrong object or a wrong argument changes the result:
// with number at 7 it is 2 * value, with number at -3 and value 21 it is 42 - 3 - 7 = 32.
RBInteger Twice(REALobject object, RBInteger value) { return 2 * value + Data(object)->number - 7; }
// Ten times the registered parameter: Counter is registered with 7 and reads as 70.
RBInteger GetCounter(REALobject, RBInteger param) { return param * 10; }
// Adds the parameter to the value, so a setter called without either one is noticed: 5 written to
// Counter leaves 12.
void SetCounter(REALobject, RBInteger param, RBInteger value) { gLastSet = value + param; }

// Fills the entry by field name, so the same body serves both record layouts; fields not named
// here stay zero.
template <typename P>
P Property(const char* name, const char* type, void* getter, void* setter, RBInteger param) {
  P p{};
  // An empty group is accepted, a null one is reported as a problem (see NilGroupZUX below).
  p.group = "";
  p.name = name;
  p.type = type;
  p.flags = getter == kStandardAccess ? RBWord(kFlagRuntimeOnly) : RBWord(0);
  p.getter = getter;
  p.setter = setter;
  p.param = param;
  return p;
}

template <typename P>
std::vector<P> Properties() {
  // For standard access the parameter is the field's offset in TestData, which the host reads and
  // writes directly; for Counter it is a plain number handed to the accessors.
  return {Property<P>("Number", "Integer", kStandardAccess, kStandardAccess, offsetof(TestData, number)),
          Property<P>("Flag", "Boolean", kStandardAccess, kStandardAccess, offsetof(TestData, flag)),
          Property<P>("Text", "String", kStandardAccess, kStandardAccess, offsetof(TestData, text)),
          Property<P>("Counter", "Integer", reinterpret_cast<void*>(&GetCounter),
                      reinterpret_cast<void*>(&SetCounter), 7)};
}

// Registration and calls use this same constant, so the declaration the host looks up cannot drift
// from the one registered.
constexpr pngzux::Method<RBInteger(REALobject, RBInteger)> kTwice{"Twice(value as Integer) as Integer"};

// Tables of one layout and the class record that points at them.
template <typename Record, typename P, typename M, typename E, typename C>
struct Tables {
  // The record points into these vectors, so they must not be resized after the constructor, and a
  // copy of Tables would still point at the tables of the original.
  std::vector<P> properties = Properties<P>();
  std::vector<M> methods = std::vector<M>(1);
  std::vector<E> events = std::vector<E>(2);
  std::vector<C> constants = std::vector<C>(1);
  Record record{};
  Tables(RBWord version, const char* name) {
    methods[0].function = reinterpret_cast<void*>(&Twice);
    methods[0].declaration = kTwice;
    methods[0].flags = kFlagConsole;
    events[0].declaration = "Error(msg as string)";
    events[1].declaration = "Warning(msg as string)";
    constants[0].declaration = "kAnswer = 42";
    record.version = version;
    record.name = name;
    record.dataSize = sizeof(TestData);
    record.constructor = &Construct;
    record.destructor = &Destruct;
    record.properties = properties.data();
    record.propertyCount = static_cast<RBInteger>(properties.size());
    record.methods = methods.data();
    record.methodCount = 1;
    record.events = events.data();
    record.eventCount = 2;
    record.constants = constants.data();
    record.constantCount = 1;
    record.flags = kFlagConsole;
  }
  // The entry is taken as a function of void* so that records of either layout can be passed. The
  // host writes hostSlot into the record during the call, so gSlot can be read only after it.
  void Register() {
    Entry<void (*)(void*)>("PluginRegisterClass")(&record);
    gSlot = record.hostSlot;
  }
};
using Current = Tables<REALclassDefinition, REALproperty, REALmethodDefinition, REALevent, REALconstant>;
using Older = Tables<REALclassDefinition9, REALproperty9, REALmethodDefinition9, REALevent9, REALconstant9>;

// Both layouts must come out of the host the same way.
template <typename T>
void CheckRegistered(Host& host, T& tables, RBWord version) {
  const standin::ClassInfo* info = host.FindClass("TestZUX");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->version, version);
  EXPECT_EQ(info->dataSize, static_cast<RBInteger>(sizeof(TestData)));
  EXPECT_EQ(info->flags, kFlagConsole);
  EXPECT_NE(tables.record.hostSlot, 0u);
  EXPECT_EQ(info->instanceOffset, tables.record.hostSlot);
  ASSERT_EQ(info->properties.size(), 4u);
  EXPECT_EQ(info->properties[1].name, "Flag");
  // Checking an entry past the first shows that the host steps through the table with the entry
  // size of this layout; a wrong size would misplace every field after entry 0.
  EXPECT_EQ(info->properties[1].param, static_cast<RBInteger>(offsetof(TestData, flag)));
  EXPECT_EQ(info->properties[3].getter, reinterpret_cast<void*>(&GetCounter));
  ASSERT_EQ(info->methods.size(), 1u);
  EXPECT_EQ(info->methods[0].declaration, kTwice.declaration);
  EXPECT_EQ(info->methods[0].flags, kFlagConsole);
  ASSERT_EQ(info->constants.size(), 1u);
  EXPECT_EQ(info->constants[0].declaration, "kAnswer = 42");
  ASSERT_EQ(info->events.size(), 2u);
  // The host wrote its slots into the entries it read.
  EXPECT_NE(tables.events[0].hostSlot, 0u);
  // Two events must get different slots, or GetEventInstance could not tell Error from Warning.
  EXPECT_NE(tables.events[0].hostSlot, tables.events[1].hostSlot);
  EXPECT_EQ(info->events[0].hostSlot, tables.events[0].hostSlot);
  EXPECT_EQ(info->events[1].declaration, "Warning(msg as string)");
  EXPECT_EQ(info->word16, 0u);
  EXPECT_EQ(info->word17, 0u);
}

// Objects, properties, methods and events of a registered TestZUX.
template <typename T>
void CheckObjects(Host& host, T& tables) {
  // Other tests may have made objects already; the exact counts below need a start from zero.
  gConstructed = gDestructed = 0;
  REALobject object = host.NewObject("TestZUX");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(gConstructed, 1);
  EXPECT_EQ(host.InstanceData(object), reinterpret_cast<char*>(object) + tables.record.hostSlot);
  EXPECT_EQ(host.ClassOf(object), "TestZUX");

  // Standard access reads and writes the fields themselves.
  EXPECT_EQ(host.GetInteger(object, "Number"), 7);
  host.SetInteger(object, "Number", -3);
  EXPECT_EQ(Data(object)->number, -3);
  host.SetBoolean(object, "Flag", true);
  EXPECT_TRUE(Data(object)->flag);
  // Each new string starts with one reference, owned by the test.
  REALstring first = host.NewString("one"), second = host.NewString("two");
  host.SetString(object, "Text", first);
  // One reference is the test's, the other belongs to the Text field.
  EXPECT_EQ(host.RefCount(first), 2);
  host.SetString(object, "Text", second);
  // Replacing the value gave back the field's reference to the old string, leaving the test's.
  EXPECT_EQ(host.RefCount(first), 1);
  EXPECT_EQ(host.GetString(object, "Text"), second);
  host.Release(first);
  // The second string lives on through the field until Destruct releases it.
  host.Release(second);
  // Accessors get the parameter.
  EXPECT_EQ(host.GetInteger(object, "Counter"), 70);
  host.SetInteger(object, "Counter", 5);
  EXPECT_EQ(gLastSet, 12);
  // Number is -3 by now, so the result is 2 * 21 - 3 - 7 = 32, not 42.
  EXPECT_EQ(host.Call<RBInteger>(object, kTwice, RBInteger(21)), 32);

  // Events: a logging handler for the object's own slots only.
  auto getEvent = Entry<GetEventInstanceProc>("GetEventInstance");
  REALeventHandler warning = getEvent(object, tables.events[1].hostSlot);
  ASSERT_NE(warning, nullptr);
  REALstring message = host.NewString("careful", kEncodingASCII);
  warning(object, message);
  // A null message is a legal call and is logged as an event without a message, which differs from
  // an empty one.
  warning(object, nullptr);
  host.Release(message);
  const auto& events = host.Events(object);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].event, "Warning");
  EXPECT_TRUE(events[0].hasMessage);
  EXPECT_EQ(events[0].message, "careful");
  EXPECT_EQ(events[0].encoding, kEncodingASCII);
  EXPECT_FALSE(events[1].hasMessage);
  // The test gave up its last reference above, so a handler reading the message now touches a dead
  // string. The host logs this as a problem, which TakeProblems must clear before the later checks
  // for none.
  warning(object, message);  // a released message
  EXPECT_TRUE(Mentions(host.TakeProblems(), "released string"));
  // An offset of 100 lies beyond both slots of this class, so the host answers null and also
  // records a problem.
  EXPECT_EQ(getEvent(object, tables.events[1].hostSlot + 100), nullptr);
  EXPECT_TRUE(Mentions(host.TakeProblems(), "no event slot"));
  // Made without handlers: the slot is valid but unhandled, so the answer is null and no problem
  // is recorded.
  REALobject quiet = host.NewObject("TestZUX", false);
  EXPECT_EQ(getEvent(quiet, tables.events[0].hostSlot), nullptr);
  EXPECT_TRUE(host.Problems().empty());

  host.Release(quiet);
  host.Release(object);
  // Both objects of this function, the logging one and the quiet one.
  EXPECT_EQ(gDestructed, 2);
  EXPECT_FALSE(host.IsAlive(object));
  // Empty only if Destruct released the string still in Text and no problem was left untaken.
  EXPECT_TRUE(host.Finish().empty());
}

TEST(Registration, CurrentLayout) {
  Host host;
  Current tables(13, "TestZUX");
  tables.Register();
  CheckRegistered(host, tables, 13);
  CheckObjects(host, tables);
}

namespace {

// CallHandler gets its handler and target from these globals; both must be set before it is run.
REALeventHandler gHandler = nullptr;
REALobject gTarget = nullptr;
int gProgramCalls = 0;

// Has the signature REALCallFunctionWithExceptionHandler takes, so that a handler can be run under
// its guard.
void CallHandler(void*) { gHandler(gTarget, nullptr); }
void ProgramHandler(REALobject, REALstring) { ++gProgramCalls; }

}  // namespace

// Handlers come and go on a live object and GetEventInstance answers as of
// now; a handler called while detached is a problem. A raising handler
// unwinds to REALCallFunctionWithExceptionHandler, which returns its
// exception; called outside it, it unwinds through its caller and says so.
TEST(Events, HandlersComeAndGoAndRaiseForReal) {
  Host host;
  Current tables(13, "TestZUX");
  tables.Register();
  const RBWord warningSlot = tables.events[1].hostSlot;
  auto getEvent = Entry<GetEventInstanceProc>("GetEventInstance");
  REALobject object = host.NewObject("TestZUX", false);
  EXPECT_EQ(getEvent(object, warningSlot), nullptr);
  host.AddHandler(object, "Warning");
  // Kept on purpose across the removal and the later re-adding of the handler.
  gHandler = getEvent(object, warningSlot);
  gTarget = object;
  ASSERT_NE(gHandler, nullptr);
  host.RemoveHandler(object, "Warning");
  EXPECT_EQ(getEvent(object, warningSlot), nullptr);
  gHandler(object, nullptr);  // an answer kept from before
  EXPECT_TRUE(Mentions(host.TakeProblems(), "kept from before"));
  // The call made while detached was reported but not logged as an event.
  EXPECT_TRUE(host.Events(object).empty());

  host.AddHandler(object, "Warning");
  // The 2 picks the second call from here: the first passes, the second raises, later ones pass
  // again.
  host.RaiseInHandler(object, "Warning", 2, "IllegalCastException");
  auto guarded = Entry<REALCallFunctionWithExceptionHandlerProc>("REALCallFunctionWithExceptionHandler");
  EXPECT_EQ(guarded(CallHandler, nullptr), nullptr);  // the first call passes
  REALobject raised = guarded(CallHandler, nullptr);
  ASSERT_NE(raised, nullptr);
  EXPECT_EQ(host.ClassOf(raised), "IllegalCastException");
  // The guard hands the exception to its caller with a reference, which the caller has to release.
  host.Release(raised);
  EXPECT_EQ(guarded(CallHandler, nullptr), nullptr);  // it raised once
  // The passing call, the raising one and the one after it; a handler that raises is still logged.
  EXPECT_EQ(host.Events(object).size(), 3u);
  EXPECT_TRUE(host.Problems().empty());

  // With the defaults the very next call raises a RuntimeException.
  host.RaiseInHandler(object, "Warning");
  bool unwound = false;
  try {
    gHandler(object, nullptr);
  } catch (...) {
    unwound = true;  // its exception object stays unreleased
  }
  EXPECT_TRUE(unwound);
  EXPECT_TRUE(Mentions(host.TakeProblems(), "outside REALCallFunctionWithExceptionHandler"));
  host.Release(object);
  std::vector<std::string> problems = host.Finish();
  // The one thing left is the exception that was caught outside the guard and never released.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_TRUE(Mentions(problems, "leaked: exception RuntimeException"));
}

// Hosts from 2020r1 let a program add, remove and ask about handlers by
// event name; earlier ones have no such entries, and hosts before 2012r1
// no exception handler.
TEST(Events, EntriesOfLaterHosts) {
  // One version before both limits, one between them and one past both: the first has none of
  // these entries, the second just the exception handler, the third all four.
  for (double version : {2011.04, 2019.1, 2020.01}) {
    HostOptions options;
    options.version = version;
    Host host(options);
    auto resolve = Host::Resolver();
    EXPECT_EQ(resolve("REALCallFunctionWithExceptionHandler") != nullptr, version >= 2012.01);
    EXPECT_EQ(resolve("REALAddEventHandler") != nullptr, version >= 2020.01);
    EXPECT_EQ(resolve("REALRemoveEventHandler") != nullptr, version >= 2020.01);
    EXPECT_EQ(resolve("REALIsEventHandled") != nullptr, version >= 2020.01);
    if (version < 2020.01) {
      EXPECT_TRUE(host.Finish().empty());
      continue;
    }
    Current tables(13, "TestZUX");
    tables.Register();
    typedef RBBoolean (*HandlerEntry)(REALobject, const char*, void*);
    auto add = reinterpret_cast<HandlerEntry>(resolve("REALAddEventHandler"));
    auto remove = reinterpret_cast<HandlerEntry>(resolve("REALRemoveEventHandler"));
    auto handled = reinterpret_cast<RBBoolean (*)(REALobject, const char*)>(resolve("REALIsEventHandled"));
    REALobject object = host.NewObject("TestZUX", false);
    EXPECT_FALSE(handled(object, "Error"));
    EXPECT_TRUE(add(object, "Error", reinterpret_cast<void*>(&ProgramHandler)));
    // An unknown event name is answered with false and is not a problem, as the empty Finish below
    // shows.
    EXPECT_FALSE(add(object, "NoSuchEvent", reinterpret_cast<void*>(&ProgramHandler)));
    EXPECT_TRUE(handled(object, "Error"));
    gProgramCalls = 0;
    // A handler added by name has to be found through the slot as well, since that is how a plugin
    // asks for it.
    REALeventHandler error =
        Entry<GetEventInstanceProc>("GetEventInstance")(object, tables.events[0].hostSlot);
    ASSERT_NE(error, nullptr);
    error(object, nullptr);
    EXPECT_EQ(gProgramCalls, 1);
    // Removal names the same function that was added.
    EXPECT_TRUE(remove(object, "Error", reinterpret_cast<void*>(&ProgramHandler)));
    EXPECT_FALSE(handled(object, "Error"));
    host.Release(object);
    EXPECT_TRUE(host.Finish().empty());
  }
}

TEST(Registration, OlderLayout) {
  HostOptions options;
  options.version = 2011.5;
  Host host(options);
  Older tables(9, "TestZUX");
  tables.Register();
  CheckRegistered(host, tables, 9);
  CheckObjects(host, tables);
}

TEST(Registration, WrongVersionsAndBrokenTables) {
  HostOptions options;
  options.version = 2011.5;
  Host host(options);
  Current tables(13, "TestZUX");  // a host before 2012.0 takes 9
  tables.Register();
  EXPECT_TRUE(Mentions(host.TakeProblems(), "carries version 13 where this host takes 9"));

  Older broken(9, "BrokenZUX");
  // The count stays 1, so the host is told of a method it cannot read.
  broken.record.methods = nullptr;
  broken.Register();
  EXPECT_TRUE(Mentions(host.TakeProblems(), "method of BrokenZUX table is null"));

  Current nilGroup(13, "NilGroupZUX");
  // Entry 2 is Text, the name the message must carry. The version is wrong for this host too, yet
  // the tables are still examined.
  nilGroup.properties[2].group = nullptr;
  nilGroup.Register();
  EXPECT_TRUE(Mentions(host.TakeProblems(), "property of NilGroupZUX \"Text\" group"));

  Entry<RegisterPluginVersionProc>("RegisterPluginVersion")(13);
  // The unsuitable version is stored as given, besides being reported.
  EXPECT_EQ(host.RegisteredPluginVersion(), 13);
  EXPECT_TRUE(Mentions(host.TakeProblems(), "RegisterPluginVersion"));
}

TEST(Registration, ModulesGlobalsAndExtensionLookUp) {
  Host host;
  REALmethodDefinition methods[2] = {};
  // Here the functions serve as distinct addresses to look up; they are not called through these
  // declarations, whose parameters do not match.
  methods[0].function = reinterpret_cast<void*>(&GetCounter);
  methods[0].declaration = "OpenZUX(extends ref as Folderitem, gamma as single = 0.0) as boolean";
  methods[0].flags = 0x14;
  methods[1].function = reinterpret_cast<void*>(&SetCounter);
  methods[1].declaration = "Count(extends ref as Folderitem) as Integer";
  REALmoduleDefinition module{};
  module.version = 13;
  module.name = "FolderitemPNGExtensionZUX";
  module.methods = methods;
  module.methodCount = 2;
  Entry<PluginRegisterModuleProc>("PluginRegisterModule")(&module);
  REALmethodDefinition global{};
  global.function = reinterpret_cast<void*>(&Twice);
  global.declaration = "G(x as Integer) as Integer";
  Entry<PluginRegisterMethodProc>("PluginRegisterMethod")(&global);

  ASSERT_NE(host.FindModule("FolderitemPNGExtensionZUX"), nullptr);
  EXPECT_EQ(host.FindModule("FolderitemPNGExtensionZUX")->methods[0].flags, 0x14u);
  EXPECT_EQ(host.GlobalMethods().size(), 1u);
  EXPECT_EQ(host.FindGlobal("G(x as Integer) as Integer"), reinterpret_cast<void*>(&Twice));
  // Extension methods are asked for by their plain declaration.
  EXPECT_EQ(host.FindExtensionMethod("OpenZUX(gamma as single = 0.0) as boolean"),
            reinterpret_cast<void*>(&GetCounter));
  // With the extends parameter gone no parameter is left, and the parentheses go with it.
  EXPECT_EQ(host.FindExtensionMethod("Count as Integer"), reinterpret_cast<void*>(&SetCounter));
  // A missing method throws instead of calling through a null pointer, and is recorded as a
  // problem too.
  EXPECT_THROW(host.CallGlobal<void>(pngzux::GlobalMethod<void()>{"Missing"}), std::runtime_error);
  EXPECT_TRUE(Mentions(host.TakeProblems(), "no registered method: Missing"));
  EXPECT_TRUE(host.Finish().empty());
}

// ---- Loading a real library

TEST(Loading, LoadsCallsAndUnloads) {
  Host host;
  ASSERT_TRUE(host.Load(STANDIN_FAKE_PLUGIN));
  EXPECT_TRUE(host.Loaded());
  EXPECT_EQ(host.RegisteredPluginVersion(), 13);
  const auto& queries = host.ResolverQueries();
  EXPECT_NE(std::find(queries.begin(), queries.end(), "PluginRegisterClass"), queries.end());
  REALobject object = host.NewObject("FakeZUX");
  // The 42 is stored by the library's constructor, so this covers its constructor, its instance
  // offset and its method at once.
  EXPECT_EQ(host.Call<RBInteger>(object, pngzux::Method<RBInteger(REALobject)>{"Answer as Integer"}), 42);
  host.Release(object);
  host.Unload();
  EXPECT_FALSE(host.Loaded());
  // Asks about the library itself, since Loaded tells only what the host believes.
  EXPECT_FALSE(standin::LibraryIsLoaded(STANDIN_FAKE_PLUGIN));
  EXPECT_EQ(host.NewObject("FakeZUX"), nullptr);  // its functions went with it
  EXPECT_TRUE(Mentions(host.TakeProblems(), "unloaded"));
  EXPECT_TRUE(host.Finish().empty());
}

TEST(Loading, MissingLibraryIsAProblem) {
  Host host;
  EXPECT_FALSE(host.Load("/nonexistent/PNGZUX.so"));
  EXPECT_EQ(host.Finish().size(), 1u);
}

TEST(Loading, ResolverSwitchesAndVersion) {
  HostOptions options;
  options.version = 2013.04;
  Host host(options);
  REALResolver resolve = Host::Resolver();
  EXPECT_EQ(reinterpret_cast<REALGetRBVersionProc>(resolve("REALGetRBVersion"))(), 2013.04);
  host.DisableEntry("REALSetPropValueInteger");
  // A disabled entry looks to the plugin just like one the host never had.
  EXPECT_EQ(resolve("REALSetPropValueInteger"), nullptr);
  // The int32 name, as a real host's glue, only for 32-bit builds.
  EXPECT_EQ(resolve("REALSetPropValueInt") != nullptr, sizeof(void*) == 4);
  host.EnableEntry("REALSetPropValueInteger");
  EXPECT_NE(resolve("REALSetPropValueInteger"), nullptr);
  EXPECT_EQ(resolve("NoSuchEntry"), nullptr);
  host.Options().hasVersion = false;
  EXPECT_EQ(resolve("REALGetRBVersion"), nullptr);
  // Refused names are recorded like answered ones: the six are the version, the Integer entry
  // while disabled, the Int entry, the Integer entry again, NoSuchEntry and the version once more.
  EXPECT_EQ(host.ResolverQueries().size(), 6u);
  EXPECT_EQ(host.ResolverQueries()[4], "NoSuchEntry");
}

// ---- Reference counts

TEST(References, LeaksDoubleReleasesAndStaleReads) {
  Host host;
  Current tables(13, "TestZUX");
  tables.Register();
  auto lock = Entry<REALLockObjectProc>("REALLockObject");
  auto unlock = Entry<REALLockObjectProc>("REALUnlockObject");
  auto unlockString = Entry<REALLockStringProc>("REALUnlockString");

  REALobject kept = host.NewObject("TestZUX");
  // The count goes to 2, and the release below brings it to 1, the single reference the leak
  // message reports.
  lock(kept);  // one the plugin never gives back
  host.Release(kept);

  REALobject twice = host.NewObject("TestZUX");
  unlock(twice);
  // The first unlock already ended the object; this one must be reported, not carried out.
  unlock(twice);
  EXPECT_TRUE(Mentions(host.TakeProblems(), "released twice: TestZUX object"));

  REALstring text = host.NewString("gone");
  unlockString(text);
  EXPECT_EQ(host.Bytes(text), "");
  EXPECT_TRUE(Mentions(host.TakeProblems(), "released string \"(released)\""));
  // The host knows what kind of thing a pointer is, even after its release, and reports a string
  // given to an object entry.
  unlock(reinterpret_cast<REALobject>(text));
  EXPECT_TRUE(Mentions(host.TakeProblems(), "a string passed"));

  // Adopted references are given back by the host itself, so these two do not count as leaks.
  host.Adopt(host.NewString("adopted"));
  host.Adopt(host.NewObject("TestZUX"));
  host.NewString("leaked");
  std::vector<std::string> problems = host.Finish();
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_TRUE(Mentions(problems, "leaked: TestZUX object (1 reference)"));
  EXPECT_TRUE(Mentions(problems, "leaked: string \"leaked\""));
  // A second Finish returns the same two problems and does not find the leaks anew.
  EXPECT_EQ(host.Finish().size(), 2u);  // reported once
}

// ---- Exceptions

TEST(Exceptions, RaisedWithMessageAndNumber) {
  Host host;
  auto newInstance = Entry<PluginNewInstanceProc>("PluginNewInstance");
  auto setString = Entry<REALSetPropValueStringProc>("REALSetPropValueString");
  auto setInteger = Entry<REALSetPropValueIntegerProc>("REALSetPropValueInteger");
  auto raise = Entry<RuntimeRaiseExceptionProc>("RuntimeRaiseException");
  auto unlock = Entry<REALLockObjectProc>("REALUnlockObject");
  for (const char* name : {"NilObjectException", "OutOfMemoryException", "OutOfBoundsException",
                           "IllegalCastException", "RuntimeException"}) {
    REALobject exception = newInstance(name);
    ASSERT_NE(exception, nullptr) << name;
    REALstring message = host.NewString("Out of Bounds", kEncodingASCII);
    setString(exception, "Message", message);
    host.Release(message);  // the exception holds its own
    // Zero is written explicitly because an untouched ErrorNumber reads -1, as the bare exception
    // shows.
    setInteger(exception, "ErrorNumber", 0);
    raise(exception);
    // Raising does not use up the reference from PluginNewInstance; the caller still releases its
    // own.
    unlock(exception);
  }
  REALobject bare = newInstance("RuntimeException");
  raise(bare);
  unlock(bare);
  auto raised = host.TakeExceptions();
  // Five from the loop and the bare one, in the order they were raised, so index 2 is
  // OutOfBoundsException and index 5 the bare one.
  ASSERT_EQ(raised.size(), 6u);
  EXPECT_EQ(raised[2].className, "OutOfBoundsException");
  EXPECT_TRUE(raised[2].hasMessage);
  EXPECT_EQ(raised[2].message, "Out of Bounds");
  EXPECT_EQ(raised[2].messageEncoding, kEncodingASCII);
  EXPECT_EQ(raised[2].errorNumber, 0);
  EXPECT_FALSE(raised[5].hasMessage);
  EXPECT_EQ(raised[5].errorNumber, -1);

  host.RefuseClass("OutOfBoundsException");
  // A refused class gives null without a problem, so a test can exercise a plugin's fallback; an
  // unknown name gives null with one.
  EXPECT_EQ(newInstance("OutOfBoundsException"), nullptr);
  EXPECT_TRUE(host.Problems().empty());
  EXPECT_EQ(newInstance("NoSuchException"), nullptr);
  EXPECT_TRUE(Mentions(host.TakeProblems(), "unknown class NoSuchException"));

  // Raised but not collected with TakeExceptions, so Finish must report it although its reference
  // was released.
  REALobject untaken = newInstance("NilObjectException");
  raise(untaken);
  unlock(untaken);
  std::vector<std::string> problems = host.Finish();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_TRUE(Mentions(problems, "exception nobody took: NilObjectException"));
}

TEST(Exceptions, PluginClassesByNameHaveNoHandlers) {
  Host host;
  Current tables(13, "TestZUX");
  tables.Register();
  gConstructed = 0;
  REALobject object = Entry<PluginNewInstanceProc>("PluginNewInstance")("TestZUX");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(gConstructed, 1);
  // The class declares the event, but an instance made by name has nobody listening, so the answer
  // is null.
  EXPECT_EQ(Entry<GetEventInstanceProc>("GetEventInstance")(object, tables.events[0].hostSlot), nullptr);
  host.Release(object);
  EXPECT_TRUE(host.Finish().empty());
}

TEST(Objects, ApplicationClassByHostKind) {
  for (auto kind : {standin::HostKind::Desktop, standin::HostKind::Console, standin::HostKind::Web}) {
    HostOptions options;
    options.kind = kind;
    Host host(options);
    auto type = Entry<pluginObjectTypeProc>("pluginObjectType");
    // Adds up the names that are answered. Exactly one may be, and the check of the expected name
    // below makes sure it is the right one.
    int answered = (type("Application") != nullptr) + (type("ConsoleApplication") != nullptr) +
                   (type("WebApplication") != nullptr);
    EXPECT_EQ(answered, 1);
    const char* expected = kind == standin::HostKind::Desktop   ? "Application"
                           : kind == standin::HostKind::Console ? "ConsoleApplication"
                                                                : "WebApplication";
    EXPECT_NE(type(expected), nullptr);
    EXPECT_EQ(type("NoSuchClass"), nullptr);
  }
}

}  // namespace
