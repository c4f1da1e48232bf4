// The bytes and the UTF-8 text of host strings, on hosts that let the
// plugin read their string records and on hosts that do not.
#include <cstring>

#include "host_fixture.h"

namespace {

// Each test below runs once for each listed host version. The fixture's TearDown stops the host
// and turns any reference still held into a failure, so a test has to give back every string it
// makes.
class TextTest : public HostUnitTest, public ::testing::WithParamInterface<double> {
 protected:
  void SetUp() override { StartHost(GetParam()); }

  // Bytes of the UTF-8 text, checked to be NUL-terminated where it ends.
  static std::string UTF8(rbText& text) {
    const char* utf8 = text.GetUTF8();
    EXPECT_NE(utf8, nullptr);
    EXPECT_EQ(utf8[text.Length()], '\0');
    // The length comes from Length(), not from a search for the NUL, so a text cut short or run
    // too long shows up in the comparison.
    return std::string(utf8, static_cast<size_t>(text.Length()));
  }
};

// Record layout before 2016.0; conversions of 2011 and of 2012 on; the
// 2015.03 change to record encodings; the opaque records of 2016.0.
INSTANTIATE_TEST_SUITE_P(Hosts, TextTest, ::testing::Values(2011.4, 2012.0, 2015.03, 2016.0, 2019.1),
                         [](const ::testing::TestParamInfo<double>& p) {
                           // For 2015.03, to_string gives "2015.030000"; the point becomes an
                           // underscore, since test names allow no point, and the trailing zeros
                           // go, leaving V2015_03. 2012.0 ends as V2012_, because the cut stops at
                           // the underscore.
                           std::string name = std::to_string(p.param);
                           for (char& c : name)
                             if (c == '.') c = '_';
                           return "V" + name.substr(0, name.find_last_not_of('0') + 1);
                         });

}  // namespace

TEST_P(TextTest, StringContentsHoldTheString) {
  // The length 8 is passed explicitly: built from the literal alone, the string would end at the
  // NUL after "png".
  REALstring s = host().NewString(std::string("png\0data", 8), kEncodingNone);
  {
    REALGetStringContents contents(s);
    EXPECT_EQ(contents.String(), s);
    ASSERT_EQ(contents.Count(), 8);
    ASSERT_NE(contents.Bytes(), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(contents.Bytes()), 8), std::string("png\0data", 8));
    // One reference is the test's own, the other is held by contents. Release() drops the second
    // and clears the pointer and count.
    EXPECT_EQ(host().RefCount(s), 2);
    contents.Release();
    EXPECT_EQ(host().RefCount(s), 1);
    EXPECT_EQ(contents.Bytes(), nullptr);
    EXPECT_EQ(contents.Count(), 0);
    // Take() holds a new reference, left for the destructor to return: the count is 1 again after
    // the scope.
    contents.Take(s);
    EXPECT_EQ(host().RefCount(s), 2);
  }
  EXPECT_EQ(host().RefCount(s), 1);
  host().Release(s);

  REALGetStringContents none(nullptr);
  EXPECT_EQ(none.Bytes(), nullptr);
  EXPECT_EQ(none.Count(), 0);
}

TEST_P(TextTest, NullStringIsEmptyText) {
  rbText text(nullptr);
  EXPECT_EQ(UTF8(text), "");
  EXPECT_EQ(text.Length(), 0);
}

TEST_P(TextTest, RawSevenBitBytesAreUsedAsTheyAre) {
  REALstring s = host().NewString("plain text", kEncodingNone);
  {
    rbText text(s);
    EXPECT_EQ(UTF8(text), "plain text");
    // Two calls give the same pointer, so asking again does not move the text.
    EXPECT_EQ(text.GetUTF8(), text.GetUTF8());
  }
  EXPECT_EQ(host().RefCount(s), 1);
  host().Release(s);
}

TEST_P(TextTest, RawEightBitBytesAreReadAsMacRoman) {
  REALstring s = host().NewString("caf\x8E", kEncodingNone);
  {
    rbText text(s);
    EXPECT_EQ(UTF8(text), "caf\xC3\xA9");
    // Length() counts UTF-8 bytes, not characters or source bytes: the four bytes of the host
    // string become five, as 8E turns into C3 A9.
    EXPECT_EQ(text.Length(), 5);
  }
  host().Release(s);
}

TEST_P(TextTest, TaggedStringsBecomeUTF8) {
  struct Case {
    std::string bytes;
    RBEncoding encoding;
    std::string utf8;
  } cases[] = {
      {"caf\xC3\xA9", kEncodingUTF8, "caf\xC3\xA9"},
      {"ascii only", kEncodingASCII, "ascii only"},
      {"caf\x8E", kEncodingMacRoman, "caf\xC3\xA9"},
  };
  for (const Case& c : cases) {
    REALstring s = host().NewString(c.bytes, c.encoding);
    {
      rbText text(s);
      EXPECT_EQ(UTF8(text), c.utf8) << c.bytes;
    }
    host().Release(s);
  }
}

TEST_P(TextTest, EmptyStringIsEmptyText) {
  for (RBEncoding encoding : {kEncodingNone, kEncodingUTF8}) {
    REALstring s = host().NewString("", encoding);
    {
      rbText text(s);
      EXPECT_EQ(UTF8(text), "");
    }
    host().Release(s);
  }
}

// Before 2015.03 a string tagged ASCII or UTF-8 is its own UTF-8 text,
// read from the record on a 32-bit host; a 64-bit host's strings are
// opaque, read through the accessors alone.
TEST(OlderHostText, TaggedUTF8IsReadFromTheRecord) {
  for (RBEncoding encoding : {kEncodingASCII, kEncodingUTF8}) {
    standin::HostOptions options;
    options.version = 2013.04;
    standin::Host host(options);
    // This test has no fixture, so it sets the resolver and version itself and resets both at the
    // end of each round.
    gResolver = standin::Host::Resolver();
    rbversion_rbversion = options.version;
    REALstring s = host.NewString("record", encoding);
    {
      rbText text(s);
      const auto* record = reinterpret_cast<const REALstringRecord*>(s);
      if (sizeof(void*) == 4) {
        // Equal pointers prove that the text is the record's own bytes and not a copy.
        EXPECT_EQ(text.GetUTF8(), record->bytesMinusOne + 1);
      } else {
        EXPECT_NE(text.GetUTF8(), record->bytesMinusOne + 1);
        EXPECT_STREQ(text.GetUTF8(), "record");
      }
      EXPECT_EQ(text.Length(), 6);
    }
    host.Release(s);
    for (const std::string& problem : host.Finish()) ADD_FAILURE() << "host: " << problem;
    gResolver = nullptr;
    rbversion_rbversion = 0.0;
  }
}

TEST(NewHostText, WithoutStringAccessTheTextIsEmpty) {
  RunInFreshProcess([] {
    standin::Host host;
    // Both entries are switched off before the first lookup, since an entry point once found is
    // kept.
    host.DisableEntry("StringGetCString");
    host.DisableEntry("PluginGetStringData");
    gResolver = standin::Host::Resolver();
    rbversion_rbversion = 2019.1;
    REALstring raw = host.NewString("raw", kEncodingNone);
    REALstring utf8 = host.NewString("utf8", kEncodingUTF8);
    {
      REALGetStringContents contents(raw);
      EXPECT_EQ(contents.Bytes(), nullptr);
      EXPECT_EQ(contents.Count(), 0);
      rbText rawText(raw), utf8Text(utf8);
      // The text must be an empty string and not a null pointer: EXPECT_STREQ tells the two apart.
      EXPECT_STREQ(rawText.GetUTF8(), "");
      EXPECT_STREQ(utf8Text.GetUTF8(), "");
    }
    host.Release(raw);
    host.Release(utf8);
    // A failure added here is caught in the child process, which prints it and exits with 1.
    for (const std::string& problem : host.Finish()) ADD_FAILURE() << "host: " << problem;
  });
}
