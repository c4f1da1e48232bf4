// What REALPluginMain hands each version of host: the class-definition
// version, flags folded or dropped, the layout of the records, and the
// FolderItem methods and global methods as modules or one by one.
#include <algorithm>
#include <string>
#include <vector>

#include "plugin/reader_class.h"
#include "plugin_test.h"
#include "pngzux/declarations.h"
#include "writer/writer.h"

// One kind of host and what the plugin must hand it. The class version, module packaging and flag
// folding change at different host versions, so each has its own column and none can be worked out
// from another.
struct HostCase {
  const char* name;
  // When false the host offers no version at all, and the plugin must treat it like the oldest:
  // class version 9, no modules, deferred flags dropped.
  bool hasVersion;
  double version;
  RBWord classVersion;
  bool modules;  // FolderItem methods and globals packaged as modules
  bool folded;   // deferred console flags become 0x4 (else dropped)
};

// A host version and the name of one entry point to take away from it.
struct MissingEntryCase {
  double version;
  const char* entry;
  size_t lookups;  // records that needed it
};

namespace {

// The rows stand on both sides of each change: folding starts between 2010.0 and 2010.029, class
// version 10 appears at 2012.0, 11 at 2013.0, 12 at 2013.03 and 13 at 2013.04. Modules start at
// 2013.0 but are not used for 3000.0, which otherwise counts as a new host, so a plain "at least
// 2013" test for modules would fail the last row.
const HostCase kHosts[] = {
    {"NoVersion", false, 0.0, 9, false, false},    {"V2010_0", true, 2010.0, 9, false, false},
    {"V2010_029", true, 2010.029, 9, false, true}, {"V2011_4", true, 2011.4, 9, false, true},
    {"V2012_0", true, 2012.0, 10, false, true},    {"V2013_0", true, 2013.0, 11, true, true},
    {"V2013_03", true, 2013.03, 12, true, true},   {"V2013_04", true, 2013.04, 13, true, true},
    {"V2015_03", true, 2015.03, 13, true, true},   {"V2016_0", true, 2016.0, 13, true, true},
    {"V2019_1", true, 2019.1, 13, true, true},     {"V3000_0", true, 3000.0, 13, false, true},
};

// The FolderItem methods and their flags in the tables, in table order.
const std::pair<const char*, RBWord> kFolderItemMethods[] = {
    {pngzux::folderitem::kOpenAsPNG, 0x4},          {pngzux::folderitem::kSaveAsPNG3, 0x40000},
    {pngzux::folderitem::kSaveAsPNG4, 0x40000},     {pngzux::folderitem::kSaveAsPNG5, 0x40000},
    {pngzux::folderitem::kSaveAsPNG6, 0x40000},     {pngzux::folderitem::kSave8Bit4, 0x40000},
    {pngzux::folderitem::kSave8BitAlpha5, 0x40000}, {pngzux::folderitem::kSave8Bit6, 0x40000},
    {pngzux::folderitem::kSave8BitAlpha7, 0x40000},
};

// The order is part of what is checked, because GlobalMethods compares by index. The flags matter
// only on hosts without modules; inside a module each method has 0x14 instead.
const std::pair<const char*, RBWord> kGlobalMethods[] = {
    {pngzux::global::kStringToPNGPicture, 0x4},   {pngzux::global::kStringToPicture, 0x40000},
    {pngzux::global::kPictureToString2, 0x40000}, {pngzux::global::kPictureToString3, 0x40000},
    {pngzux::global::kPictureToString4, 0x40000}, {pngzux::global::kPictureToString5, 0x40000},
};

// The position in this list is the method's index in the registered table. Entries 16 to 19 are
// the ones with the deferred flag, so adding a method before them moves that range in
// DeferredFlagsFoldedOrDropped, and adding one anywhere changes the count of 30 and the fixed
// indexes in RecordLayout.
const char* const kWriterMethods[] = {
    pngzux::writer::kSetResolution,
    pngzux::writer::kSetsRGB,
    pngzux::writer::kSetICCProfile,
    pngzux::writer::kSetGamma,
    pngzux::writer::kOpenWriteDestination,
    pngzux::writer::kWriteRow,
    pngzux::writer::kFinish,
    pngzux::writer::kCloseDestination,
    pngzux::writer::kWriteInfo,
    pngzux::writer::kWriteRows,
    pngzux::writer::kWriteEnd,
    pngzux::writer::kSetPalette,
    pngzux::writer::kSetAlphas,
    pngzux::writer::kSetHeader,
    pngzux::writer::kSetPaletteData,
    pngzux::writer::kSetAlphaData,
    pngzux::writer::kSetRGBPicture,
    pngzux::writer::kSetGrayPicture,
    pngzux::writer::kSetRows,
    pngzux::writer::kSetPalettePicture,
    pngzux::writer::kAddText,
    pngzux::writer::kSetExif,
    pngzux::writer::kSetTime,
    pngzux::writer::kSetTimeNow,
    pngzux::writer::kSetBackground,
    pngzux::writer::kSetAnimation,
    pngzux::writer::kWriteFrame,
    pngzux::writer::kSetCICP,
    pngzux::writer::kSetMasteringDisplay,
    pngzux::writer::kSetContentLightLevel,
};

// Rounds up to the next multiple of 16: 17 becomes 32, while 16 stays 16.
RBInteger RoundedTo16(size_t size) { return static_cast<RBInteger>((size + 15) / 16 * 16); }

// The method of a module-packaged extension: the file is the first parameter.
std::string WithFileParameter(const std::string& declaration) {
  // Turns "F(a as Integer) as Boolean" into "F(extends ref as Folderitem, a as Integer) as
  // Boolean". The declaration must have a parenthesis and at least one parameter, or the comma
  // would be left with nothing behind it.
  size_t open = declaration.find('(');
  return declaration.substr(0, open) + "(extends ref as Folderitem, " + declaration.substr(open + 1);
}

// Compares the whole declaration, so a changed parameter or default value counts as a different
// method. The pointer leads into cls and is null when nothing matches, so callers assert it before
// using it.
const standin::MethodInfo* Method(const standin::ClassInfo& cls, const char* declaration) {
  for (const standin::MethodInfo& method : cls.methods)
    if (method.declaration == declaration) return &method;
  return nullptr;
}

const standin::PropertyInfo* Property(const standin::ClassInfo& cls, const std::string& name) {
  for (const standin::PropertyInfo& property : cls.properties)
    if (property.name == name) return &property;
  return nullptr;
}

// Builds the host from the current row of kHosts, so each TEST_P on this fixture runs once per
// host and works out its expectations from the same row.
class RegistrationTest : public PluginTest, public ::testing::WithParamInterface<HostCase> {
 protected:
  standin::HostOptions HostOptions() override {
    standin::HostOptions options;
    options.hasVersion = GetParam().hasVersion;
    options.version = GetParam().version;
    return options;
  }
  // What a method flag 0x40000 turns into on this host.
  RBWord Deferred() const { return GetParam().folded ? 0x4 : 0x0; }
  RBWord Folded(RBWord flags) const {
    // A property flag of 0x40002 becomes 0x6 where deferred flags are folded and 0x2 where they
    // are dropped. Flags without the deferred bit pass through unchanged.
    return flags == 0x40000 ? Deferred() : flags == 0x40002 ? (Deferred() | 0x2) : flags;
  }

  const standin::ClassInfo& Class(const std::string& name) {
    const standin::ClassInfo* cls = host().FindClass(name);
    if (!cls) {
      ADD_FAILURE() << name << " was not registered";
      // An empty record lets the caller go on after the failure has been noted, without a null
      // check at each use. It is static because the function returns a reference.
      static const standin::ClassInfo none;
      return none;
    }
    return *cls;
  }
};

INSTANTIATE_TEST_SUITE_P(Hosts, RegistrationTest, ::testing::ValuesIn(kHosts),
                         [](const ::testing::TestParamInfo<HostCase>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace

TEST_P(RegistrationTest, ClassDefinitionVersionOfTheHost) {
  const RBWord version = GetParam().classVersion;
  // The version given to the host and the one written in each class and module record must agree,
  // since the host uses it to decide how to read the records.
  EXPECT_EQ(host().RegisteredPluginVersion(), static_cast<RBInteger>(version));
  for (const standin::ClassInfo& cls : host().Classes()) EXPECT_EQ(cls.version, version) << cls.name;
  for (const standin::ModuleInfo& module : host().Modules())
    EXPECT_EQ(module.version, version) << module.name;
}

// The glue's order: the plugin's version is the first thing it hands the
// host, before it asks for the host's; an older host then learns the older
// layout before any record.
TEST_P(RegistrationTest, PluginVersionRegisteredBeforeAnythingElse) {
  // The host logs each entry point name in the order the plugin asks for it, so the first two
  // names show the order of the first two steps.
  const std::vector<std::string>& asked = host().ResolverQueries();
  ASSERT_GE(asked.size(), 2u);
  EXPECT_EQ(asked[0], "RegisterPluginVersion");
  EXPECT_EQ(asked[1], "REALGetRBVersion");
}

TEST_P(RegistrationTest, ClassesInOrderWithRoundedDataSizes) {
  std::vector<std::string> names;
  for (const standin::ClassInfo& cls : host().Classes()) names.push_back(cls.name);
  std::vector<std::string> expected = {"PNGReaderZUX", "PNGWriterZUX", "PNGPictureZUX"};
  // Hosts without modules get the FolderItem methods as a class extension, which the host lists
  // among the classes, after the three real ones.
  if (!GetParam().modules) expected.push_back("Folderitem");
  EXPECT_EQ(names, expected);

  EXPECT_EQ(Class("PNGReaderZUX").dataSize, RoundedTo16(sizeof(PNGReaderInstance)));
  EXPECT_EQ(Class("PNGWriterZUX").dataSize, RoundedTo16(sizeof(PNGWriter)));
  // No type for the picture's instance data is used here, so only the rounding is checked and not
  // the exact size.
  const RBInteger pictureSize = Class("PNGPictureZUX").dataSize;
  EXPECT_GT(pictureSize, 0);
  EXPECT_EQ(pictureSize % 16, 0);
}

TEST_P(RegistrationTest, DeferredFlagsFoldedOrDropped) {
  const standin::ClassInfo& writer = Class("PNGWriterZUX");
  EXPECT_EQ(writer.flags, 0x4u);
  ASSERT_EQ(writer.methods.size(), 30u);
  for (size_t i = 0; i < writer.methods.size(); ++i) {
    // The four picture and row loaders (16 to 19) carry the deferred flag.
    const bool deferred = i >= 16 && i < 20;
    EXPECT_EQ(writer.methods[i].declaration, kWriterMethods[i]);
    // For example, method 16 has flags 0x0 on a 2010.0 host and 0x4 on a 2019.1 host, while method
    // 15 has 0x4 on both.
    EXPECT_EQ(writer.methods[i].flags, deferred ? Deferred() : 0x4u) << kWriterMethods[i];
  }
  for (const standin::PropertyInfo& property : writer.properties)
    EXPECT_EQ(property.flags, 0x6u) << property.name;
  for (const standin::ConstantInfo& constant : writer.constants)
    EXPECT_EQ(constant.flags, 0u) << constant.declaration;
  ASSERT_EQ(writer.sharedMethods.size(), 1u);
  EXPECT_EQ(writer.sharedMethods[0].flags, 0x4u);

  const standin::ClassInfo& reader = Class("PNGReaderZUX");
  ASSERT_NE(Property(reader, "Mask"), nullptr);
  // The properties that hold pictures carry the deferred bit as well; the plain ones such as Width
  // have 0x6 on every host.
  EXPECT_EQ(Property(reader, "Mask")->flags, Folded(0x40002));
  EXPECT_EQ(Property(reader, "Pict")->flags, Folded(0x40002));
  EXPECT_EQ(Property(reader, "Width")->flags, 0x6u);
  ASSERT_NE(Method(reader, pngzux::reader::kReadPicture), nullptr);
  EXPECT_EQ(Method(reader, pngzux::reader::kReadPicture)->flags, Deferred());
  EXPECT_EQ(Method(reader, pngzux::reader::kOpenFile)->flags, 0x4u);

  const standin::ClassInfo& picture = Class("PNGPictureZUX");
  EXPECT_EQ(Property(picture, "Pict")->flags, Folded(0x40002));
  EXPECT_EQ(Property(picture, "Height")->flags, 0x6u);
  ASSERT_NE(Method(picture, pngzux::reader::kCombine), nullptr);
  EXPECT_EQ(Method(picture, pngzux::reader::kCombine)->flags, Deferred());
}

TEST_P(RegistrationTest, FolderItemMethods) {
  // These lookups use the declaration without the file parameter and must succeed for both kinds
  // of packaging. This is what lets other tests call the methods in the same way on any host.
  for (const auto& method : kFolderItemMethods)
    EXPECT_NE(host().FindExtensionMethod(method.first), nullptr) << method.first;

  if (GetParam().modules) {
    EXPECT_EQ(host().FindExtension("Folderitem"), nullptr);
    const standin::ModuleInfo* module = host().FindModule("FolderitemPNGExtensionZUX");
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(module->methods.size(), 9u);
    // Written out in full once, so that the loop below does not rest on WithFileParameter alone.
    EXPECT_EQ(module->methods[0].declaration,
              "OpenAsPNGZUX(extends ref as Folderitem, gamma as single = 0.0, AllowDamaged as "
              "Boolean = false) as PNGPictureZUX");
    for (size_t i = 0; i < 9; ++i) {
      EXPECT_EQ(module->methods[i].declaration, WithFileParameter(kFolderItemMethods[i].first));
      // Module methods all have 0x14, whatever their entry in the table says; folding applies only
      // to the extension and to the single globals.
      EXPECT_EQ(module->methods[i].flags, 0x14u) << i;
      EXPECT_EQ(module->methods[i].setter, nullptr) << i;
      EXPECT_NE(module->methods[i].function, nullptr) << i;
    }
    return;
  }
  EXPECT_EQ(host().FindModule("FolderitemPNGExtensionZUX"), nullptr);
  const standin::ClassInfo* extension = host().FindExtension("Folderitem");
  ASSERT_NE(extension, nullptr);
  EXPECT_TRUE(extension->extension);
  EXPECT_EQ(extension->flags, 0x4u);
  // An extension adds methods to a class the host owns, so it has no instance data of its own.
  EXPECT_EQ(extension->dataSize, 0);
  ASSERT_EQ(extension->methods.size(), 9u);
  for (size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(extension->methods[i].declaration, kFolderItemMethods[i].first);
    EXPECT_EQ(extension->methods[i].flags, Folded(kFolderItemMethods[i].second)) << i;
  }
}

TEST_P(RegistrationTest, GlobalMethods) {
  for (const auto& method : kGlobalMethods)
    EXPECT_NE(host().FindGlobal(method.first), nullptr) << method.first;

  if (GetParam().modules) {
    EXPECT_TRUE(host().GlobalMethods().empty());
    // One module holds the FolderItem methods, the other the globals. Nothing may be registered a
    // second time as a single global.
    ASSERT_EQ(host().Modules().size(), 2u);
    const standin::ModuleInfo* module = host().FindModule("PNGGlobalsZUX");
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(module->methods.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(module->methods[i].declaration, kGlobalMethods[i].first);
      EXPECT_EQ(module->methods[i].flags, 0x14u) << i;
    }
    return;
  }
  // Without modules each global is handed over separately, and the host's list keeps the order of
  // the table.
  EXPECT_TRUE(host().Modules().empty());
  const std::vector<standin::MethodInfo>& globals = host().GlobalMethods();
  ASSERT_EQ(globals.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(globals[i].declaration, kGlobalMethods[i].first);
    EXPECT_EQ(globals[i].flags, Folded(kGlobalMethods[i].second)) << i;
  }
}

// Each class's properties, in table order, with the host type their handle
// names.
TEST_P(RegistrationTest, PropertiesAsTheirHandlesDeclareThem) {
  namespace w = pngzux::writer;
  namespace r = pngzux::reader;
  namespace p = pngzux::picture;
  struct Named {
    const char* name;
    const char* type;
  };
  // Takes any number of handles, which may differ in type as long as each has a name and a type,
  // and keeps just those two as plain text pointers.
  auto named = [](const auto&... handle) { return std::vector<Named>{{handle.name, handle.type}...}; };
  const std::pair<const char*, std::vector<Named>> classes[] = {
      {w::kClass, named(w::kWidth, w::kHeight, w::kBpc, w::kType, w::kRowbytes, w::kThreads, w::kBitDepth)},
      {r::kClass,
       named(r::kWidth, r::kHeight, r::kInterlaceType, r::kColorType, r::kBitDepth, r::kInterlacing, r::kMask,
             r::kPict, r::kSwapRB, r::kSourceData, r::kSourceFile, r::kAllowDamaged, r::kKeep16Bit,
             r::kMaxWidth, r::kMaxHeight, r::kMaxChunkBytes, r::kMaxMetadataBytes, r::kThreads)},
      {p::kClass, named(p::kWidth, p::kHeight, p::kMask, p::kPict)},
  };
  for (const auto& [className, expected] : classes) {
    const standin::ClassInfo& cls = Class(className);
    // The size is asserted first because the loop indexes both lists by the same i.
    ASSERT_EQ(cls.properties.size(), expected.size()) << className;
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(cls.properties[i].name, expected[i].name) << className << " " << i;
      EXPECT_EQ(cls.properties[i].type, expected[i].type) << className << " " << i;
    }
  }
}

// Hosts expect every property to name a group; "" is the plugin's.
TEST_P(RegistrationTest, EveryPropertyHasAGroup) {
  size_t properties = 0;
  for (const standin::ClassInfo& cls : host().Classes()) {
    for (const standin::PropertyInfo& property : cls.properties) {
      EXPECT_EQ(property.group, "") << cls.name << "." << property.name;
      ++properties;
    }
    EXPECT_TRUE(cls.sharedProperties.empty()) << cls.name;
  }
  // Writer, reader and picture have 7, 18 and 4 properties, 29 together. The FolderItem extension
  // adds none on hosts that list it as a class, so the sum is the same for all hosts.
  EXPECT_EQ(properties, 7u + 18u + 4u);
  const standin::ClassInfo& writer = Class("PNGWriterZUX");
  // The raw record must be read through the struct of its own version: the two layouts differ, so
  // the wrong cast would take fields from the wrong offsets.
  if (GetParam().classVersion == 9) {
    const auto* record = static_cast<const REALclassDefinition9*>(writer.record);
    ASSERT_GT(record->propertyCount, 0);
    // EXPECT_STREQ tells a null pointer from an empty string, so this shows that the record itself
    // holds a real string for the group.
    EXPECT_STREQ(record->properties[0].group, "");
  } else {
    const auto* record = static_cast<const REALclassDefinition*>(writer.record);
    ASSERT_GT(record->propertyCount, 0);
    EXPECT_STREQ(record->properties[0].group, "");
  }
}

// The records exactly as the host reads them: the older layout for version
// 9, the current one otherwise.
TEST_P(RegistrationTest, RecordLayout) {
  const standin::ClassInfo& writer = Class("PNGWriterZUX");
  ASSERT_NE(writer.record, nullptr);
  if (GetParam().classVersion != 9) {
    const auto* record = static_cast<const REALclassDefinition*>(writer.record);
    EXPECT_EQ(record->methodCount, 30);
    // Entry 29 is the last one, so a wrong entry size would have added up to a visible shift by
    // then.
    EXPECT_STREQ(record->methods[29].declaration, kWriterMethods[29]);
    return;
  }
  const auto* record = static_cast<const REALclassDefinition9*>(writer.record);
  EXPECT_EQ(record->version, 9u);
  EXPECT_STREQ(record->name, "PNGWriterZUX");
  EXPECT_EQ(record->dataSize, RoundedTo16(sizeof(PNGWriter)));
  // The two reserved words must be zero both in the record and in what the host read from it.
  EXPECT_EQ(record->reserved16, 0u);
  EXPECT_EQ(record->reserved17, 0u);
  EXPECT_EQ(writer.word16, 0u);
  EXPECT_EQ(writer.word17, 0u);
  // Four-word method entries.
  ASSERT_EQ(record->methodCount, 30);
  for (int i = 0; i < 30; ++i) EXPECT_STREQ(record->methods[i].declaration, kWriterMethods[i]);
  // Method 19 is the last of the deferred ones. Version 9 covers hosts of both kinds, so the value
  // is 0x0 for 2010.0 and 0x4 for 2011.4.
  EXPECT_EQ(record->methods[19].flags, Deferred());
  // Ten-word property entries.
  ASSERT_EQ(record->propertyCount, 7);
  EXPECT_STREQ(record->properties[4].name, "Rowbytes");
  // The param word holds the offset of the field inside PNGWriter. Moving a field in the struct is
  // fine as long as the table takes its offset from offsetof too.
  EXPECT_EQ(record->properties[4].param, static_cast<RBInteger>(offsetof(PNGWriter, Rowbytes)));
  EXPECT_STREQ(record->properties[5].name, "Threads");
  EXPECT_EQ(record->properties[5].param, static_cast<RBInteger>(offsetof(PNGWriter, Threads)));
  EXPECT_STREQ(record->properties[6].name, "BitDepth");
  EXPECT_EQ(record->properties[6].param, static_cast<RBInteger>(offsetof(PNGWriter, BitDepth)));
  // Three-word constant entries.
  ASSERT_EQ(record->constantCount, 13);
  // Entries 7 and 12, the last, are samples: with a wrong entry size both would land on other
  // text.
  EXPECT_STREQ(record->constants[7].declaration, pngzux::writer::constant::kTypeGrayA);
  EXPECT_STREQ(record->constants[12].declaration, pngzux::frame::kBlendOver);
  // Two-word event entries, filled in by the host.
  ASSERT_EQ(record->eventCount, 3);
  EXPECT_STREQ(record->events[1].declaration, pngzux::kWarningEvent);
  EXPECT_STREQ(record->events[2].declaration, pngzux::kProgressEvent);
  ASSERT_EQ(writer.events.size(), 3u);
  // The host writes its slot into the record it was given. Equal values show that the plugin's
  // older-layout table received it, which raising events depends on.
  EXPECT_EQ(record->events[1].hostSlot, writer.events[1].hostSlot);
  EXPECT_EQ(record->events[2].hostSlot, writer.events[2].hostSlot);
  ASSERT_EQ(record->sharedMethodCount, 1);
  EXPECT_STREQ(record->sharedMethods[0].declaration, pngzux::kPNGLibVersion);

  // A class without properties or events: null tables, counts 0.
  const auto* picture = static_cast<const REALclassDefinition9*>(Class("PNGPictureZUX").record);
  ASSERT_NE(picture, nullptr);
  // An absent table is a null pointer together with a count of 0; the two must go together, as the
  // host walks the table by its count.
  EXPECT_EQ(picture->events, nullptr);
  EXPECT_EQ(picture->eventCount, 0);
  const standin::ClassInfo* extension = host().FindExtension("Folderitem");
  ASSERT_NE(extension, nullptr);
  const auto* folderItem = static_cast<const REALclassDefinition9*>(extension->record);
  EXPECT_EQ(folderItem->version, 9u);
  EXPECT_EQ(folderItem->properties, nullptr);
  EXPECT_EQ(folderItem->propertyCount, 0);
  EXPECT_STREQ(folderItem->methods[8].declaration, kFolderItemMethods[8].first);
}

// A host without one of the entry points for handing over records: each
// record that needs it asks again and is skipped; the others still go.
namespace {

// Does not use PluginTest, because the entry point has to be disabled before the plugin is loaded.
// The test therefore creates, loads and finishes its host itself.
class MissingRegisterEntryTest : public ::testing::TestWithParam<MissingEntryCase> {};

// The numbers are the records of each kind: 3 classes, 2 modules, 1 class extension, 6 global
// methods. The first two cases use a host with modules, the last two one without, since each entry
// point is needed only there or, for classes, on both.
INSTANTIATE_TEST_SUITE_P(Entries, MissingRegisterEntryTest,
                         ::testing::Values(MissingEntryCase{2019.1, "PluginRegisterClass", 3},
                                           MissingEntryCase{2019.1, "PluginRegisterModule", 2},
                                           MissingEntryCase{2012.0, "PluginRegisterClassExtension", 1},
                                           MissingEntryCase{2012.0, "PluginRegisterMethod", 6}),
                         [](const ::testing::TestParamInfo<MissingEntryCase>& p) {
                           return std::string(p.param.entry);
                         });

}  // namespace

TEST_P(MissingRegisterEntryTest, SkipsOnlyTheRecordsThatNeedIt) {
  const MissingEntryCase& c = GetParam();
  standin::HostOptions options;
  options.version = c.version;
  standin::Host host(options);
  host.DisableEntry(c.entry);
  // Loading still has to succeed: a missing entry point costs only the records that need it.
  ASSERT_TRUE(host.Load());
  const std::vector<std::string>& asked = host.ResolverQueries();
  // The name is asked for once per record, so a failed lookup is neither remembered nor taken as a
  // reason to stop.
  EXPECT_EQ(static_cast<size_t>(std::count(asked.begin(), asked.end(), c.entry)), c.lookups);

  const std::string entry = c.entry;
  size_t classes = 0, extensions = 0;
  // Picks one of the two counters and increments it, so the class extension is not counted among
  // the real classes.
  for (const standin::ClassInfo& cls : host.Classes()) (cls.extension ? extensions : classes)++;
  EXPECT_EQ(classes, entry == "PluginRegisterClass" ? 0u : 3u);
  // This simple limit is enough for the two versions used here, 2012.0 and 2019.1. It would be
  // wrong for a 3000.0 host, which has no modules.
  const bool modules = c.version >= 2013.0;
  // The condition covers the whole "or": 0 when this host does not use that kind of record or when
  // its entry point was removed, the full number otherwise. The two lines below work the same way.
  EXPECT_EQ(extensions, modules || entry == "PluginRegisterClassExtension" ? 0u : 1u);
  EXPECT_EQ(host.Modules().size(), !modules || entry == "PluginRegisterModule" ? 0u : 2u);
  EXPECT_EQ(host.GlobalMethods().size(), modules || entry == "PluginRegisterMethod" ? 0u : 6u);
  // Finish gives the host's closing complaints. Each becomes a test failure, so skipped records
  // must not leave anything behind either.
  for (const std::string& problem : host.Finish()) ADD_FAILURE() << "host: " << problem;
}

// The constructor finds its event slots on every layout: on version 9 hosts
// through the back-link to the older table's copy, which the host filled in.
TEST_P(RegistrationTest, WriterEventsReachTheProgram) {
  REALobject writer = host().NewObject("PNGWriterZUX");
  ASSERT_NE(writer, nullptr);
  // A nil file is accepted as a destination, so the writer can be opened without touching the
  // disk.
  ASSERT_TRUE(
      host().Call<bool>(writer, pngzux::writer::kOpenWriteDestination, static_cast<REALfolderItem>(nullptr)));
  // A header of width and height 0: libpng warns about each, then fails.
  EXPECT_FALSE(host().Call<bool>(writer, pngzux::writer::kSetHeader, false, RBInteger{-1}, RBInteger{-1}));
  std::vector<std::string> kinds;
  for (const standin::EventRecord& event : host().Events(writer)) kinds.push_back(event.event);
  ASSERT_FALSE(kinds.empty());
  // The failure has to come last: libpng's warnings arrive first and nothing may follow the Error.
  // Seeing both kinds shows that two different event slots were found, not just one.
  EXPECT_EQ(kinds.back(), "Error");
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), "Warning"), kinds.end());
  host().Release(writer);
}
