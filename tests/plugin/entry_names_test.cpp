// The host entry points the plugin asks for at each width: a 64-bit build
// asks for none of the names that a host's glue resolves only for 32-bit
// builds, not even as a fallback.
#include <algorithm>
#include <string>
#include <vector>

#include "plugin_test.h"
#include "pngzux/declarations.h"

namespace {

namespace w = pngzux::writer;

constexpr bool kNarrow = sizeof(void*) == 4;

// Each primary name with the 32-bit-only name the plugin may fall back to.
const std::pair<const char*, const char*> kFallbacks[] = {
    {"PluginColorArrayGetProc", "RuntimeArrayDirectGetGetProc"},
    {"PluginIntegerArrayGetProc", "RuntimeArrayDirectGetGetProc"},
    {"PluginObjectArrayGetProc", "RuntimeArrayDirectGetGetProc"},
    {"REALGetPropValueInteger", "REALGetPropValueInt"},
    {"REALSetPropValueInteger", "REALSetPropValueInt"},
};
const char* const k32BitOnly[] = {"RuntimeArrayDirectGetGetProc", "RuntimeArrayDirectGetSetProc",
                                  "RuntimeArrayDirectGetInsertProc", "REALGetPropValueInt",
                                  "REALSetPropValueInt"};

class EntryNamesTest : public PluginTest {
 protected:
  bool Asked(const std::string& name) {
    const std::vector<std::string>& asked = host().ResolverQueries();
    return std::find(asked.begin(), asked.end(), name) != asked.end();
  }

  // Work that reads every kind of array element, an Integer property of a
  // picture (the drawn copy of one that does not lock) and sets an
  // exception's ErrorNumber.
  void Exercise() {
    REALobject writer = host().NewObject(w::kClass);
    REALarray colors = host().NewColorArray({0xFF0000, 0x00FF00});
    REALarray alphas = host().NewIntegerArray({128, 255});
    host().Call(writer, w::kSetPaletteData, colors);
    host().Call(writer, w::kSetAlphaData, alphas, colors);
    REALmemoryBlock row = host().NewMemoryBlock(3);
    REALarray rows = host().NewObjectArray({row});
    host().Call(writer, w::kSetRows, rows);
    host().Call(writer, w::kSetRGBPicture, nullptr, nullptr);
    REALpicture picture = host().NewPicture(2, 2);
    host().RefuseLock(picture);
    if (REALstring png = host().CallGlobal(pngzux::global::kPictureToString2, picture, 0.0f))
      host().Release(png);
    host().TakeExceptions();
    for (REALobject object : {writer, colors, alphas, row, rows, picture}) host().Release(object);
  }
};

}  // namespace

TEST_F(EntryNamesTest, NoNameOnlyA32BitHostResolves) {
  Exercise();
  for (const auto& fallback : kFallbacks) EXPECT_TRUE(Asked(fallback.first)) << fallback.first;
  for (const char* name : k32BitOnly) EXPECT_FALSE(Asked(name)) << name;
}

TEST_F(EntryNamesTest, FallbackNamesOnlyOn32Bit) {
  for (const auto& fallback : kFallbacks) host().DisableEntry(fallback.first);
  Exercise();
  for (const auto& fallback : kFallbacks) EXPECT_EQ(Asked(fallback.second), kNarrow) << fallback.second;
  EXPECT_FALSE(Asked("RuntimeArrayDirectGetSetProc"));
  EXPECT_FALSE(Asked("RuntimeArrayDirectGetInsertProc"));
}
