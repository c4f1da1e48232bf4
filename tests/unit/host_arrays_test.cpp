// Elements of host arrays: the element storage of older hosts, the getter
// providers of newer ones, and the bounds check of colour arrays.
#include <algorithm>

#include "host_fixture.h"

namespace {

class ArrayTest : public HostUnitTest, public ::testing::WithParamInterface<double> {
 protected:
  void SetUp() override { StartHost(GetParam()); }
};

// Before 2016.0 the elements are read from the record's storage.
INSTANTIATE_TEST_SUITE_P(Hosts, ArrayTest, ::testing::Values(2015.03, 2016.0),
                         [](const ::testing::TestParamInfo<double>& p) {
                           // The version itself cannot serve as the name, since googletest does
                           // not accept a dot in a parameter name.
                           return p.param < 2016.0 ? std::string("Storage") : std::string("Providers");
                         });

}  // namespace

TEST_P(ArrayTest, ElementsOfEachType) {
  REALarray colors = host().NewColorArray({0x102030, 0xFFFFFF, 0x000001});
  REALarray integers = host().NewIntegerArray({-5, 0, 255, RBInteger{0x7FFFFFFF}});
  REALobject first = host().NewMemoryBlock(4);
  REALobject second = host().NewMemoryBlock(8);
  REALarray objects = host().NewObjectArray({first, nullptr, second});

  RBColor color = 0;
  EXPECT_TRUE(REALGetArrayValueColor(colors, 2, &color));
  EXPECT_EQ(color, 0x000001u);
  EXPECT_TRUE(REALGetArrayValueColor(colors, 0, &color));
  EXPECT_EQ(color, 0x102030u);
  EXPECT_EQ(REALGetArrayValueInteger(integers, 0), -5);
  EXPECT_EQ(REALGetArrayValueInteger(integers, 3), 0x7FFFFFFF);

  REALobject element = REALGetArrayValueObject(objects, 2);
  EXPECT_EQ(element, second);
  // The getter hands out a new reference, so its caller has to unlock the element, as the next
  // line does; otherwise the block would outlive the test's own releases.
  EXPECT_EQ(host().RefCount(second), 3);  // the test's, the array's, the caller's
  REALUnlockObject(element);
  // A nil element and a missing one look the same to the caller: both are null.
  EXPECT_EQ(REALGetArrayValueObject(objects, 1), nullptr);

  for (REALobject ref : {colors, integers, objects, first, second}) host().Release(ref);
}

TEST_P(ArrayTest, NullArrayHasNoElements) {
  RBColor color = 7;
  EXPECT_FALSE(REALGetArrayValueColor(nullptr, 0, &color));
  // The output keeps its old value when there is no element, so callers must look at the result
  // before using the colour.
  EXPECT_EQ(color, 7u);
  EXPECT_EQ(REALGetArrayValueInteger(nullptr, 0), 0);
  EXPECT_EQ(REALGetArrayValueObject(nullptr, 0), nullptr);
  REALGetArrayValue(nullptr, 0, &color);
  EXPECT_EQ(color, 7u);
  // A null array is passed over in silence, unlike a bad index, which raises an exception.
  EXPECT_TRUE(host().TakeExceptions().empty());
}

TEST_P(ArrayTest, ColorValueCheckedAgainstTheBounds) {
  REALarray colors = host().NewColorArray({0x112233, 0x445566, 0x778899});
  REALarray empty = host().NewColorArray({});
  struct Case {
    REALarray array;
    int32_t index;
    const char* message;  // null: in range
  } cases[] = {
      {colors, 1, nullptr},
      {colors, -1, "Parameter index  is too small. Range is 0 to 2, but value is -1."},
      {colors, 3, "Parameter index  is too big. Range is 0 to 2, but value is 3."},
      {empty, 0, "Parameter index  is too big. Range is 0 to -1, but value is 0."},
  };
  for (const Case& c : cases) {
    // This colour is in neither array, so a write made despite a bad index would show.
    RBColor color = 0xABCDEF;
    REALGetArrayValue(c.array, c.index, &color);
    std::vector<standin::RaisedException> raised = host().TakeExceptions();
    if (!c.message) {
      EXPECT_EQ(color, 0x445566u);
      EXPECT_TRUE(raised.empty());
      continue;
    }
    EXPECT_EQ(color, 0xABCDEFu) << c.index;
    // This must stop the test on failure, because raised[0] is read next.
    ASSERT_EQ(raised.size(), 1u) << c.index;
    EXPECT_EQ(raised[0].className, "OutOfBoundsException");
    EXPECT_EQ(raised[0].message, c.message);
  }
  REALGetArrayValue(colors, 0, nullptr);  // a null output is skipped
  EXPECT_TRUE(host().TakeExceptions().empty());
  host().Release(colors);
  host().Release(empty);
}

// "RuntimeArrayDirectGetGetProc" exists only for 32-bit builds: a 64-bit
// build never asks for it and goes without the element.
TEST(ArrayProviders, FallBackToTheDirectGetterProviderOnlyOn32Bit) {
  // The body sets the globals gResolver and rbversion_rbversion, so it runs in a process of its
  // own and cannot disturb other tests.
  RunInFreshProcess([] {
    const bool narrow = sizeof(void*) == 4;
    standin::Host host;
    gResolver = standin::Host::Resolver();
    rbversion_rbversion = 2019.1;
    host.DisableEntry("PluginColorArrayGetProc");
    REALarray colors = host.NewColorArray({0x010203});
    REALarray integers = host.NewIntegerArray({42});
    RBColor color = 7;
    // With the colour provider gone, a 32-bit build still finds the element through the direct
    // getter; a 64-bit build returns false and leaves the 7.
    EXPECT_EQ(REALGetArrayValueColor(colors, 0, &color), narrow);
    EXPECT_EQ(color, narrow ? 0x010203u : 7u);
    // The integer getter keeps a provider of its own: it asks for its own name.
    EXPECT_EQ(REALGetArrayValueInteger(integers, 0), 42);
    // The names asked for are checked as well as the results, since a 64-bit build that asked for
    // the 32-bit entry and ignored it would return the same values.
    const std::vector<std::string>& asked = host.ResolverQueries();
    EXPECT_EQ(std::find(asked.begin(), asked.end(), "RuntimeArrayDirectGetGetProc") != asked.end(), narrow);
    EXPECT_NE(std::find(asked.begin(), asked.end(), "PluginIntegerArrayGetProc"), asked.end());
    host.Release(colors);
    host.Release(integers);
    // Finish comes after the releases, so that references the test still holds are not taken for
    // leaks.
    for (const std::string& problem : host.Finish()) ADD_FAILURE() << "host: " << problem;
  });
}

TEST(ArrayProviders, WithoutAnyProviderThereIsNoElement) {
  RunInFreshProcess([] {
    standin::Host host;
    gResolver = standin::Host::Resolver();
    rbversion_rbversion = 2019.1;
    for (const char* name : {"PluginColorArrayGetProc", "PluginIntegerArrayGetProc",
                             "PluginObjectArrayGetProc", "RuntimeArrayDirectGetGetProc"})
      host.DisableEntry(name);
    REALarray colors = host.NewColorArray({0x010203});
    REALarray integers = host.NewIntegerArray({42});
    REALobject block = host.NewMemoryBlock(1);
    REALarray objects = host.NewObjectArray({block});
    RBColor color = 9;
    EXPECT_FALSE(REALGetArrayValueColor(colors, 0, &color));
    EXPECT_EQ(color, 9u);
    // This variant returns nothing, so the unchanged 9 is the only sign that no element was found.
    REALGetArrayValue(colors, 0, &color);
    EXPECT_EQ(color, 9u);
    EXPECT_EQ(REALGetArrayValueInteger(integers, 0), 0);
    EXPECT_EQ(REALGetArrayValueObject(objects, 0), nullptr);
    // Found later, when the host offers it after all.
    host.EnableEntry("PluginIntegerArrayGetProc");
    // The same call gave 0 above, so a failed lookup must not be remembered: the getter has to ask
    // again the next time.
    EXPECT_EQ(REALGetArrayValueInteger(integers, 0), 42);
    for (REALobject ref : {colors, integers, objects, block}) host.Release(ref);
    for (const std::string& problem : host.Finish()) ADD_FAILURE() << "host: " << problem;
  });
}
