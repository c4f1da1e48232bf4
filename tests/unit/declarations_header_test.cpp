// include/pngzux/declarations.h against the plugin's own tables: the tool and
// the tests call the plugin by the header's texts, so a declaration changed in
// one place and not the other shows here instead of as a method not found.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>

#include "host/declarations.h"
#include "pngzux/declarations.h"

namespace {

// Compares the declaration texts of the public header with the definition tables that the plugin
// holds for its classes, its global methods and the folder item extension. Header arrays and table
// entries are both gathered into the same multiset type, so one equality check covers both sides.
// The order of entries does not matter, but a text that is missing, extra or repeated on one side
// alone fails. Writer constants are also checked by value, since matching texts say nothing about
// the numbers.
typedef std::multiset<std::string> Texts;

// Takes the array by reference so that N comes from its type: a text added to the header is
// compared without a count to update.
template <size_t N>
Texts Of(const char* const (&texts)[N]) {
  return Texts(std::begin(texts), std::end(texts));
}

Texts Methods(const REALmethodDefinition* methods, RBInteger count) {
  Texts texts;
  for (RBInteger i = 0; i < count; ++i) texts.insert(methods[i].declaration);
  return texts;
}

// Only the name field enters the set, so the header lists properties by name where it lists
// methods by their declaration.
Texts Properties(const REALproperty* properties, RBInteger count) {
  Texts texts;
  for (RBInteger i = 0; i < count; ++i) texts.insert(properties[i].name);
  return texts;
}

Texts Constants(const REALconstant* constants, RBInteger count) {
  Texts texts;
  for (RBInteger i = 0; i < count; ++i) texts.insert(constants[i].declaration);
  return texts;
}

Texts Events(const REALevent* events, RBInteger count) {
  Texts texts;
  for (RBInteger i = 0; i < count; ++i) texts.insert(events[i].declaration);
  return texts;
}

TEST(DeclarationsHeader, ClassesMatchTheClassTables) {
  using namespace pngzux;
  // Stands for a kind that the class has no header list for, so the matching table must have a
  // count of zero.
  const Texts none;
  const struct {
    const REALclassDefinition& table;
    const char* name;
    Texts methods, sharedMethods, properties, constants, events;
  } cases[] = {
      {gPNGWriterClass, writer::kClass, Of(writer::kMethods), Of(writer::kSharedMethods),
       Of(writer::kProperties), Of(writer::kConstants), Of(writer::kEvents)},
      {gPNGReaderClass, reader::kClass, Of(reader::kMethods), Of(reader::kSharedMethods),
       Of(reader::kProperties), none, Of(reader::kEvents)},
      {gPNGPictureClass, picture::kClass, Of(picture::kMethods), Of(picture::kSharedMethods),
       Of(picture::kProperties), Of(picture::kConstants), none},
  };
  for (const auto& one : cases) {
    const REALclassDefinition& c = one.table;
    SCOPED_TRACE(one.name);
    EXPECT_STREQ(c.name, one.name);
    EXPECT_EQ(Methods(c.methods, c.methodCount), one.methods);
    EXPECT_EQ(Methods(c.sharedMethods, c.sharedMethodCount), one.sharedMethods);
    EXPECT_EQ(Properties(c.properties, c.propertyCount), one.properties);
    EXPECT_EQ(Constants(c.constants, c.constantCount), one.constants);
    EXPECT_EQ(Events(c.events, c.eventCount), one.events);
    // There is no list to compare shared properties with, so their number is pinned to zero.
    EXPECT_EQ(c.sharedPropertyCount, 0);
  }
}

TEST(DeclarationsHeader, WriterConstantValuesMatchTheirDeclarations) {
  using namespace pngzux::writer;
  const struct {
    std::intptr_t value;
    const char* declaration;
  } cases[] = {
      {kResolutionUnknown, "ResolutionUnknown = 0"}, {kResolutionMeter, "ResolutionMeter = 1"},
      {kResolutionDPI, "ResolutionDPI = 2"},         {kTypeGray, "TypeGray = 0"},
      {kTypeRGB, "TypeRGB = 2"},                     {kTypePalette, "TypePalette = 3"},
      {kTypeGrayA, "TypeGrayA = 4"},                 {kTypeRGBA, "TypeRGBA = 6"},
  };
  Texts declared = Of(kConstants);
  for (const auto& one : cases) {
    std::string text = one.declaration;
    EXPECT_EQ(declared.count(text), 1u) << text;
    // The number is what follows "= ": in "ResolutionDPI = 2" that mark is found at index 14, so
    // the text from index 16, "2", must equal the constant's value.
    EXPECT_EQ(std::to_string(one.value), text.substr(text.find("= ") + 2)) << text;
  }
}

TEST(DeclarationsHeader, GlobalAndFolderItemMethodsMatchTheTables) {
  EXPECT_EQ(Methods(gGlobalMethods, kGlobalMethodCount), Of(pngzux::global::kMethods));
  const REALclassDefinition& c = gFolderItemExtension;
  EXPECT_STREQ(c.name, pngzux::folderitem::kClass);
  EXPECT_EQ(Methods(c.methods, c.methodCount), Of(pngzux::folderitem::kMethods));
  EXPECT_EQ(c.propertyCount, 0);
  EXPECT_EQ(c.sharedMethodCount, 0);
}

}  // namespace
