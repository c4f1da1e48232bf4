// The macOS path in form D, through a CoreFoundation that stands in for
// Apple's (which only a Mac has): the right calls in the right order, every
// string made released again, and the fallbacks when a call fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "platform/decomposed_path.h"

namespace {

constexpr uint32_t kUTF8 = 0x08000100;

// Strings are std::string objects holding UTF-8; form D turns a
// precomposed e with acute accent (U+00E9) into e and U+0301.
struct FakeCoreFoundation {
  std::set<const void*> live;
  bool refuseMutableCopy = false;
  bool refuseCString = false;
  int normalized = 0;
  CoreFoundationCalls calls{};
};
FakeCoreFoundation* gFake = nullptr;

const std::string& Text(const void* s) { return *static_cast<const std::string*>(s); }

CoreFoundationCalls MakeCalls() {
  CoreFoundationCalls c{};
  c.createWithBytes = [](const void*, const uint8_t* bytes, long length, uint32_t encoding,
                         unsigned char) -> const void* {
    std::string text(reinterpret_cast<const char*>(bytes), size_t(length));
    if (encoding != kUTF8 || text.find('\xFF') != std::string::npos) return nullptr;  // not UTF-8
    auto* s = new std::string(text);
    gFake->live.insert(s);
    return s;
  };
  c.createMutableCopy = [](const void*, long, const void* s) -> void* {
    if (gFake->refuseMutableCopy) return nullptr;
    auto* copy = new std::string(Text(s));
    gFake->live.insert(copy);
    return copy;
  };
  c.normalize = [](void* s, long form) {
    ASSERT_EQ(form, 0) << "form D";
    ++gFake->normalized;
    std::string& text = *static_cast<std::string*>(s);
    for (size_t at; (at = text.find("\xC3\xA9")) != std::string::npos;) text.replace(at, 2, "e\xCC\x81");
  };
  c.getLength = [](const void* s) -> long {
    long units = 0;
    for (unsigned char byte : Text(s)) units += (byte & 0xC0) != 0x80;  // BMP: a unit a character
    return units;
  };
  c.getCString = [](const void* s, char* buffer, long size, uint32_t encoding) -> unsigned char {
    const std::string& text = Text(s);
    if (gFake->refuseCString || encoding != kUTF8 || long(text.size()) + 1 > size) return 0;
    memcpy(buffer, text.c_str(), text.size() + 1);
    return 1;
  };
  c.release = [](const void* s) {
    ASSERT_EQ(gFake->live.erase(s), 1u) << "released twice, or never made";
    delete static_cast<const std::string*>(s);
  };
  return c;
}

struct PathCase {
  const char* name;
  std::string path;
  bool withCoreFoundation, refuseMutableCopy, refuseCString;
  const char* expected;  // null: no path
};

class DecomposedPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(DecomposedPathTest, FormDWithEveryStringReleased) {
  const PathCase& c = GetParam();
  FakeCoreFoundation fake;
  fake.refuseMutableCopy = c.refuseMutableCopy;
  fake.refuseCString = c.refuseCString;
  fake.calls = MakeCalls();
  gFake = &fake;
  char* result = DecomposedPath(c.path.c_str(), c.withCoreFoundation ? &fake.calls : nullptr);
  gFake = nullptr;
  if (c.expected) {
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(std::string(result), c.expected);
  } else {
    EXPECT_EQ(result, nullptr);
  }
  free(result);
  EXPECT_TRUE(fake.live.empty()) << fake.live.size() << " CoreFoundation strings left";
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DecomposedPathTest,
    ::testing::Values(
        PathCase{"Composed", "/Users/x/caf\xC3\xA9.png", true, false, false, "/Users/x/cafe\xCC\x81.png"},
        PathCase{"AlreadyDecomposed", "/Users/x/cafe\xCC\x81.png", true, false, false,
                 "/Users/x/cafe\xCC\x81.png"},
        PathCase{"Ascii", "/tmp/out.png", true, false, false, "/tmp/out.png"},
        // Form D lengthens the text: the buffer is sized for the decomposed form.
        PathCase{"EveryCharacterDecomposed", "/\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", true, false, false,
                 "/e\xCC\x81"
                 "e\xCC\x81"
                 "e\xCC\x81"
                 "e\xCC\x81"},
        PathCase{"Relative", "Users/x/a.png", true, false, false, nullptr},
        // No CoreFoundation in the process, or no copy to normalise: the
        // path as the host gave it.
        PathCase{"NoCoreFoundation", "/Users/x/caf\xC3\xA9.png", false, false, false,
                 "/Users/x/caf\xC3\xA9.png"},
        PathCase{"NoMutableCopy", "/Users/x/caf\xC3\xA9.png", true, true, false, "/Users/x/caf\xC3\xA9.png"},
        PathCase{"NotUTF8", "/Users/x/\xFF.png", true, false, false, nullptr},
        PathCase{"NoCString", "/Users/x/a.png", true, false, true, nullptr}),
    [](const ::testing::TestParamInfo<PathCase>& p) { return std::string(p.param.name); });

}  // namespace
