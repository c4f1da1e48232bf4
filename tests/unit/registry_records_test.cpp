// The declaration helpers of REALPluginMain: version choice, console flags,
// rewritten extension declarations, modules and the older class layout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host_fixture.h"
#include "plugin/fix_class.h"
#include "plugin/instance.h"
#include "plugin/module_builder.h"
#include "plugin/permanent.h"
#include "plugin/plugin_main.h"
#include "plugin/registry.h"

// Tables of inputs and expected results pin down the small pure helpers, while hand-made class
// records are passed whole to the builders and their output is compared entry by entry. M, P, C
// and E make the table entries, and the addresses in kFunction and kSetter serve as recognisable
// marks to look for in the results. The builders also read two globals, CurrentREALControlVersion
// and gpartname, which a test sets before the call and which are put back afterwards. The last
// test uses up the permanent storage and so runs in a process of its own.
extern "C" void REALPluginMain(REALResolver resolver);

namespace {

// Rewritten declarations live in the permanent storage: nothing to free.
std::string Take(const char* text) {
  // EXPECT_NE lets the function go on after a failure, so null is turned into an empty string
  // here; building a std::string from null would be undefined.
  EXPECT_NE(text, nullptr);
  return text ? text : "";
}

void Dummy() {}
// The tests only compare these two addresses. They must differ, or an entry holding the setter in
// place of the function would go unnoticed.
void* const kFunction = reinterpret_cast<void*>(&Dummy);
void* const kSetter = reinterpret_cast<void*>(&Take);

// The two trailing words land in reserved4 and reserved5 and are zero unless a test wants to
// follow them into a copy.
REALmethodDefinition M(void* function, void* setter, const char* declaration, RBWord flags,
                       RBWord trailing4 = 0, RBWord trailing5 = 0) {
  return {function, setter, declaration, flags, trailing4, trailing5};
}
// The record is value-initialised, so words not named here, such as reserved9 and reserved10,
// start at zero and a test sets them by hand.
REALproperty P(const char* name, RBWord flags, void* getter = kStandardAccess, void* setter = kStandardAccess,
               RBInteger param = 0) {
  REALproperty property{};
  property.name = name;
  property.type = "Integer";
  property.flags = flags;
  property.getter = getter;
  property.setter = setter;
  property.param = param;
  return property;
}
// The second word is the one the older layout's constant shows as reserved1.
REALconstant C(const char* declaration, RBWord second, RBWord flags) {
  return {declaration, second, flags, 0, 0};
}
// The slot becomes hostSlot, the word FixClass later overwrites with a link to the event's copy.
REALevent E(const char* declaration, RBWord slot = 0) { return {declaration, slot, 0, 0}; }

// Restores the class-definition version other tests expect.
class DeclarationTest : public ::testing::Test {
 protected:
  // TearDown runs even when an ASSERT ends the test early, so a version of 9, 11 or 12 set by one
  // test can't leak into the next.
  void TearDown() override { CurrentREALControlVersion = 13; }
};

}  // namespace

TEST(ControlVersion, ThresholdsOfTheHostVersion) {
  // Most values sit on either side of a step: 2011.99 still gives 9 and 2012.0 gives 10, while
  // 2013.02, 2013.03 and 2013.04 give 11, 12 and 13. Past the last step the answer stays at 13,
  // even for 3000.0.
  struct Case {
    double host;
    int32_t version;
  } cases[] = {{0.0, 9},      {2010.029, 9}, {2011.99, 9},  {2012.0, 10}, {2012.99, 10}, {2013.0, 11},
               {2013.02, 11}, {2013.03, 12}, {2013.04, 13}, {2019.1, 13}, {3000.0, 13}};
  for (const Case& c : cases) EXPECT_EQ(ChooseControlVersion(c.host), c.version) << c.host;
}

// From host 2010.029 on, the bits 0x40000 and 0x80000 move down 16 places and join the low bits:
// 0x40002 becomes 0x4 | 0x2 = 0x6. On 2010.0 they are just cleared, leaving 0x2. Low bits already
// set survive on both sides, as 0x40004 giving 0x4 shows.
TEST(ConsoleFlags, FoldedFromLateHostsDroppedBefore) {
  struct Case {
    RBWord flags;
    double host;
    RBWord folded;
  } cases[] = {
      {0x40000, 2010.0, 0x0},   {0x40002, 2010.0, 0x2},   {0x80000, 2010.0, 0x0}, {0x40000, 2010.029, 0x4},
      {0x40002, 2010.029, 0x6}, {0x80000, 2010.029, 0x8}, {0xC0000, 2019.1, 0xC}, {0x4, 0.0, 0x4},
      {0x6, 2019.1, 0x6},       {0x40004, 2010.0, 0x4},   {0x0, 2019.1, 0x0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FoldConsoleFlags(c.flags, c.host), c.folded) << std::hex << c.flags << " on " << c.host;
}

TEST(ConsoleFlags, ClassMembersFoldedEventsAndConstantsKept) {
  REALmethodDefinition methods[] = {M(kFunction, nullptr, "A", 0x40000)};
  REALmethodDefinition shared[] = {M(kFunction, nullptr, "B", 0x40000)};
  REALproperty properties[] = {P("P", 0x40002)};
  REALproperty sharedProperties[] = {P("Q", 0x40002)};
  REALconstant constants[] = {C("C = 1", 0, 0x40000)};
  // An event has hostSlot where this value goes, not flags. Giving it the same bits as the flags
  // shows up a fold that treats events like the other tables.
  REALevent events[] = {E("E(msg as string)", 0x40000)};
  REALclassDefinition record{};
  record.flags = 0x40000;
  record.methods = methods;
  record.methodCount = 1;
  record.sharedMethods = shared;
  record.sharedMethodCount = 1;
  record.properties = properties;
  record.propertyCount = 1;
  record.sharedProperties = sharedProperties;
  record.sharedPropertyCount = 1;
  record.constants = constants;
  record.constantCount = 1;
  record.events = events;
  record.eventCount = 1;
  // The records are changed in place, so the checks below read the original arrays. 2010.029 is
  // the lowest host in the table above that folds.
  FixConsoleFlags(record, 2010.029);
  EXPECT_EQ(record.flags, 0x4u);
  EXPECT_EQ(methods[0].flags, 0x4u);
  EXPECT_EQ(shared[0].flags, 0x4u);
  EXPECT_EQ(properties[0].flags, 0x6u);
  EXPECT_EQ(sharedProperties[0].flags, 0x6u);
  EXPECT_EQ(constants[0].flags, 0x40000u);
  EXPECT_EQ(events[0].hostSlot, 0x40000u);

  // A count of 0 or less leaves the table alone.
  REALmethodDefinition untouched[] = {M(kFunction, nullptr, "A", 0x40000)};
  REALclassDefinition empty{};
  empty.methods = untouched;
  empty.methodCount = -1;
  // This host would fold 0x40000 to 0x4, so an unchanged value proves the table was skipped. A
  // loop taking -1 for a large unsigned count would run past the single entry.
  FixConsoleFlags(empty, 2019.1);
  EXPECT_EQ(untouched[0].flags, 0x40000u);
}

// An existing parameter list is entered right after its opening bracket, not at the first " as ",
// which in the OpenAsPNGZUX case lies inside the brackets. Without a list, one is inserted before
// " as " or appended at the end. The comma appears only when other parameters follow, so
// "Refresh()" gets none.
TEST(AddClassParameter, ExtendedObjectBecomesTheFirstParameter) {
  struct Case {
    const char* declaration;
    const char* result;
  } cases[] = {
      {"Count as Integer", "Count(extends ref as Folderitem) as Integer"},
      {"OpenAsPNGZUX(gamma as single = 0.0, AllowDamaged as Boolean = false) as PNGPictureZUX",
       "OpenAsPNGZUX(extends ref as Folderitem, gamma as single = 0.0, AllowDamaged as Boolean = "
       "false) as PNGPictureZUX"},
      {"Refresh", "Refresh(extends ref as Folderitem)"},
      {"Refresh()", "Refresh(extends ref as Folderitem)"},
      {"Size() as Integer", "Size(extends ref as Folderitem) as Integer"},
      {"", "(extends ref as Folderitem)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Take(AddClassParameter(c.declaration, "Folderitem")), c.result) << c.declaration;
}

TEST(AddClassParameter, CutToTheBuffer) {
  // The name alone must overfill the buffer, so that the added parameter is cut off completely and
  // one byte is left for the terminator. If kDeclarationBufferSize grows past 1501, this length
  // has to grow too.
  std::string name(1500, 'n');
  std::string result = Take(AddClassParameter(name.c_str(), "Folderitem"));
  EXPECT_EQ(result.size(), kDeclarationBufferSize - 1);
  EXPECT_EQ(result, name.substr(0, kDeclarationBufferSize - 1));
}

// The return type moves inside the brackets as the type of the new last parameter, so the setter's
// declaration returns nothing. The inputs already carry the extends parameter, the form
// AddClassParameter produces.
TEST(AssigningDeclaration, SetterTakesTheValueLast) {
  EXPECT_EQ(Take(AssigningDeclaration("Count(extends ref as Folderitem) as Integer")),
            "Count(extends ref as Folderitem, assigns value as Integer)");
  EXPECT_EQ(Take(AssigningDeclaration("Name(extends ref as Folderitem, i as integer) as String")),
            "Name(extends ref as Folderitem, i as integer, assigns value as String)");
}

TEST_F(DeclarationTest, ExtensionModuleHasSetterThenFunctionEntries) {
  CurrentREALControlVersion = 12;
  // gpartname is restored right after the build and before the first ASSERT, because a failing
  // ASSERT returns at once and would leave the changed name for later tests.
  const char* savedPart = gpartname;
  gpartname = "PNG";
  // Three methods make four entries: Count has both pointers and gives two, Label has only a
  // setter and Refresh only a function, so they give one each.
  REALmethodDefinition methods[] = {
      M(kFunction, kSetter, "Count as Integer", 0x4, 7, 8),
      M(nullptr, kSetter, "Label as String", 0x0),
      M(kFunction, nullptr, "Refresh", 0x8),
  };
  REALclassDefinition extension{};
  extension.name = "Folderitem";
  extension.methods = methods;
  extension.methodCount = 3;
  REALmoduleDefinition* module = BuildExtensionModule(extension);
  gpartname = savedPart;
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->version, 12u);
  // The name is put together from the class name, gpartname and a fixed ending: "Folderitem" +
  // "PNG" + "ExtensionZUX".
  EXPECT_STREQ(module->name, "FolderitemPNGExtensionZUX");
  ASSERT_EQ(module->methodCount, 4);
  // Each entry gains the flag 0x10 on top of its method's own: 0x4 gives 0x14, 0x0 gives 0x10 and
  // 0x8 gives 0x18. A setter is entered as an ordinary function, which is why setterFunction is
  // null throughout.
  struct Expected {
    void* function;
    const char* declaration;
    RBWord flags;
  } expected[] = {
      {kSetter, "Count(extends ref as Folderitem, assigns value as Integer)", 0x14},
      {kFunction, "Count(extends ref as Folderitem) as Integer", 0x14},
      {kSetter, "Label(extends ref as Folderitem, assigns value as String)", 0x10},
      {kFunction, "Refresh(extends ref as Folderitem)", 0x18},
  };
  for (int i = 0; i < 4; ++i) {
    const REALmethodDefinition& entry = module->methods[i];
    EXPECT_EQ(entry.function, expected[i].function) << i;
    EXPECT_EQ(entry.setterFunction, nullptr) << i;
    EXPECT_STREQ(entry.declaration, expected[i].declaration) << i;
    EXPECT_EQ(entry.flags, expected[i].flags) << i;
  }
  // The trailing words go along.
  EXPECT_EQ(module->methods[0].reserved4, 7u);
  // Entry 1 is the function half of Count, so both halves receive the method's trailing words.
  EXPECT_EQ(module->methods[1].reserved5, 8u);
  for (RBWord word : module->reserved) EXPECT_EQ(word, 0u);
}

TEST_F(DeclarationTest, ExtensionWithoutMethodsGivesNoModule) {
  REALclassDefinition extension{};
  extension.name = "Folderitem";
  EXPECT_EQ(BuildExtensionModule(extension), nullptr);
  // A method with neither function nor setter yields no entry, so a count of 1 can still end in no
  // module.
  REALmethodDefinition none[] = {M(nullptr, nullptr, "Nothing", 0x4)};
  extension.methods = none;
  extension.methodCount = 1;
  EXPECT_EQ(BuildExtensionModule(extension), nullptr);
}

TEST_F(DeclarationTest, GlobalsModuleCopiesTheEntries) {
  CurrentREALControlVersion = 11;
  const char* savedPart = gpartname;
  gpartname = "PNG";
  REALmethodDefinition globals[] = {M(kFunction, nullptr, "A(x as integer)", 0x4),
                                    M(kFunction, nullptr, "B as string", 0x0)};
  REALmoduleDefinition* module = BuildGlobalsModule(globals, 2);
  gpartname = savedPart;
  ASSERT_NE(module, nullptr);
  EXPECT_STREQ(module->name, "PNGGlobalsZUX");
  EXPECT_EQ(module->version, 11u);
  ASSERT_EQ(module->methodCount, 2);
  // The entries need a table of their own because 0x10 is added to their flags; writing that into
  // the given table would change the caller's declarations.
  EXPECT_NE(module->methods, globals);
  EXPECT_STREQ(module->methods[0].declaration, "A(x as integer)");
  EXPECT_EQ(module->methods[0].flags, 0x14u);
  EXPECT_EQ(module->methods[1].flags, 0x10u);
  EXPECT_EQ(globals[0].flags, 0x4u);  // the static table keeps its flags
}

TEST_F(DeclarationTest, FixClassBuildsTheOlderLayout) {
  CurrentREALControlVersion = 9;
  REALproperty properties[] = {P("Width", 0x6, kStandardAccess, kStandardAccess, 4),
                               P("Height", 0x2, kFunction, kSetter, 7)};
  // The 99s mark trailing words. A copy stepping through the table with the wrong entry size would
  // shift them into fields checked on later entries.
  properties[0].reserved10 = 99;
  REALmethodDefinition methods[] = {M(kFunction, nullptr, "A", 0x4, 99, 99),
                                    M(kFunction, kSetter, "B", 0x0, 99, 99),
                                    M(kFunction, nullptr, "C", 0x4, 99, 99)};
  REALevent events[] = {E("Error(msg as string)"), E("Warning(msg as string)")};
  REALconstant constants[] = {C("K = 1", 5, 0x0), C("L = 2", 6, 0x4)};
  REALmethodDefinition shared[] = {M(kFunction, nullptr, "PNGLibVersion as string", 0x4, 99, 99)};
  REALclassDefinition record{};
  // Deliberately different from CurrentREALControlVersion: the copy must take its 9 from the
  // global, not from this field.
  record.version = 13;
  record.name = "Sample";
  record.dataSize = 32;
  record.hostSlot = 0;
  record.properties = properties;
  record.propertyCount = 2;
  record.methods = methods;
  record.methodCount = 3;
  record.events = events;
  record.eventCount = 2;
  // Three distinct values show what becomes of each word: reserved13 is carried over, while
  // reserved16 and reserved17 come out as zero.
  record.reserved13 = 13;
  record.reserved16 = 16;
  record.reserved17 = 17;
  record.constants = constants;
  record.constantCount = 2;
  record.flags = 0x4;
  record.sharedMethods = shared;
  record.sharedMethodCount = 1;

  REALclassDefinition9* older = FixClass(record);
  ASSERT_NE(older, nullptr);
  EXPECT_EQ(older->version, 9u);
  EXPECT_STREQ(older->name, "Sample");
  EXPECT_EQ(older->dataSize, 32);
  EXPECT_EQ(older->reserved13, 13u);
  EXPECT_EQ(older->reserved16, 0u);
  EXPECT_EQ(older->reserved17, 0u);
  EXPECT_EQ(older->flags, 0x4u);

  ASSERT_EQ(older->propertyCount, 2);
  EXPECT_STREQ(older->properties[1].name, "Height");
  EXPECT_EQ(older->properties[1].getter, kFunction);
  EXPECT_EQ(older->properties[1].setter, kSetter);
  EXPECT_EQ(older->properties[1].param, 7);
  EXPECT_EQ(older->properties[0].param, 4);

  ASSERT_EQ(older->methodCount, 3);
  for (int i = 0; i < 3; ++i) {
    // EXPECT_EQ on two char pointers compares addresses, so the copy shares the declaration text
    // with the original, which must stay alive as long as the copy is used.
    EXPECT_EQ(older->methods[i].declaration, methods[i].declaration) << i;
    EXPECT_EQ(older->methods[i].setterFunction, methods[i].setterFunction) << i;
    EXPECT_EQ(older->methods[i].flags, methods[i].flags) << i;
  }

  ASSERT_EQ(older->constantCount, 2);
  EXPECT_STREQ(older->constants[1].declaration, "L = 2");
  EXPECT_EQ(older->constants[1].reserved1, 6u);
  EXPECT_EQ(older->constants[1].flags, 0x4u);

  ASSERT_EQ(older->sharedMethodCount, 1);
  EXPECT_STREQ(older->sharedMethods[0].declaration, "PNGLibVersion as string");

  // No properties: null table, count kept.
  EXPECT_EQ(older->sharedProperties, nullptr);
  EXPECT_EQ(older->sharedPropertyCount, 0);

  // Each static event links to its copy, which the host fills in.
  ASSERT_EQ(older->eventCount, 2);
  EXPECT_EQ(events[0].hostSlot, reinterpret_cast<RBWord>(&older->events[0]));
  EXPECT_EQ(events[1].hostSlot, reinterpret_cast<RBWord>(&older->events[1]));
  EXPECT_STREQ(older->events[1].declaration, "Warning(msg as string)");
  // The test plays the host here by writing a slot into the copy. EventHostSlot must follow the
  // link in the static event to find 0x5150 instead of returning the link itself.
  older->events[1].hostSlot = 0x5150;
  EXPECT_EQ(EventHostSlot(events[1]), 0x5150u);

  // The given record is left as it was apart from the back-links.
  EXPECT_EQ(record.version, 13u);
  // FixClass must not point the given record at the new tables.
  EXPECT_EQ(record.methods, methods);
  EXPECT_EQ(record.reserved16, 16u);

  free(older);
}

TEST_F(DeclarationTest, FixClassOfAnEmptyClass) {
  CurrentREALControlVersion = 9;
  REALmethodDefinition methods[] = {M(kFunction, nullptr, "A", 0x4)};
  REALclassDefinition record{};
  record.name = "Folderitem";
  record.methods = methods;
  record.methodCount = 0;  // a count of 0 makes no table even with one given
  REALclassDefinition9* older = FixClass(record);
  // Null is the answer when storage runs out, so a class with no members still has to give a
  // record, with null tables in it.
  ASSERT_NE(older, nullptr);
  EXPECT_EQ(older->properties, nullptr);
  EXPECT_EQ(older->propertyCount, 0);
  EXPECT_EQ(older->methods, nullptr);
  EXPECT_EQ(older->events, nullptr);
  EXPECT_EQ(older->constants, nullptr);
  free(older);
}

TEST(FixProperties, TenWordCopiesOrNull) {
  REALproperty properties[] = {P("A", 0x6, kStandardAccess, kStandardAccess, 12)};
  properties[0].reserved9 = 3;
  properties[0].reserved10 = 4;
  // Either a null table or a count of 0 is enough for null, whatever the other argument says.
  EXPECT_EQ(FixProperties(nullptr, 3), nullptr);
  EXPECT_EQ(FixProperties(properties, 0), nullptr);
  REALproperty9* copy = FixProperties(properties, 1);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy[0].name, "A");
  EXPECT_EQ(copy[0].getter, kStandardAccess);
  EXPECT_EQ(copy[0].param, 12);
  EXPECT_EQ(copy[0].reserved9, 3u);
}

// When the permanent storage is used up, no module or older table is half
// made, no static event is relinked, and REALPluginMain hands over what
// needs no storage.
TEST(PermanentStorage, UsedUpStorageMakesNothing) {
  // Storage used up here stays used up, so doing this in the shared test process would make later
  // builders fail.
  RunInFreshProcess([] {
    // Large requests take most of the storage quickly but can leave a remainder under 4096 bytes;
    // the one-byte requests then use that up, so even a short declaration finds no room.
    while (PermanentAlloc(1, 4096)) {
    }
    while (PermanentAlloc(1, 1)) {
    }
    REALmethodDefinition methods[] = {M(kFunction, nullptr, "A", 0x4)};
    // 0x77 stands out from both zero and a link, so the later check shows that the failed FixClass
    // never touched the event.
    REALevent events[] = {E("Error(msg as string)", 0x77)};
    REALclassDefinition record{};
    record.name = "Folderitem";
    record.methods = methods;
    record.methodCount = 1;
    record.events = events;
    record.eventCount = 1;
    EXPECT_EQ(BuildExtensionModule(record), nullptr);
    EXPECT_EQ(BuildGlobalsModule(methods, 1), nullptr);
    EXPECT_EQ(AddClassParameter("A", "B"), nullptr);
    EXPECT_EQ(FixClass(record), nullptr);
    EXPECT_EQ(events[0].hostSlot, 0x77u);

    standin::Host host;
    REALPluginMain(standin::Host::Resolver());
    std::vector<std::string> names;
    for (const standin::ClassInfo& cls : host.Classes()) names.push_back(cls.name);
    // Comparing whole vectors checks the number and the order of the classes as well as their
    // names.
    EXPECT_EQ(names, (std::vector<std::string>{"PNGReaderZUX", "PNGWriterZUX", "PNGPictureZUX"}));
    EXPECT_TRUE(host.Modules().empty());
    for (const std::string& problem : host.Finish()) ADD_FAILURE() << "host: " << problem;
  });
}
