// The plugin's UTF-8 and UTF-16 of Windows file names: every valid text
// both ways, and every malformed one refused rather than turned into some
// other name.
#if defined(_WIN32)
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/utf16.h"
#include "wide_text.h"

namespace {

struct Valid {
  const char* name;
  std::string utf8;
  std::wstring utf16;
};

// The pairs follow from the code point less 0x10000. U+1F600 leaves 0xF600, whose upper ten bits,
// 0x3D, go on 0xD800 to give 0xD83D and whose lower ten, 0x200, go on 0xDC00 to give 0xDE00.
const Valid kValid[] = {
    {"ASCII", "C:\\a.png", L"C:\\a.png"},
    {"Latin-1", "caf\xC3\xA9", L"caf\u00E9"},
    {"BMP", "\xE6\x97\xA5\xE6\x9C\xAC", L"\u65E5\u672C"},
    {"astral, as a surrogate pair", "\xF0\x9F\x98\x80", std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}},
    {"the last code point", "\xF4\x8F\xBF\xBF", std::wstring{wchar_t(0xDBFF), wchar_t(0xDFFF)}},
};

// A null result becomes "(null)", so a refused valid text fails the comparison instead of building
// a string from a null pointer. The text is copied before the buffer, which the caller owns, is
// freed.
std::wstring Widened(const std::string& utf8) {
  wchar_t* wide = WidenedUTF8(utf8.c_str());
  std::wstring result = wide ? wide : L"(null)";
  free(wide);
  return result;
}

std::string Narrowed(const std::wstring& utf16) {
  char* utf8 = NarrowedUTF16(utf16.c_str());
  std::string result = utf8 ? utf8 : "(null)";
  free(utf8);
  return result;
}

TEST(UTF16, ValidTextConvertsBothWaysAsWindowsDoes) {
  for (const Valid& c : kValid) {
    EXPECT_EQ(Widened(c.utf8), c.utf16) << c.name;
    EXPECT_EQ(Narrowed(c.utf16), c.utf8) << c.name;
    // The stand-in's own conversion agrees where the text is valid.
    EXPECT_EQ(standin::WideText(c.utf8), c.utf16) << c.name;
    EXPECT_EQ(standin::NarrowText(c.utf16), c.utf8) << c.name;
  }
}

TEST(UTF16, MalformedTextIsRefused) {
  // The first literal is in two pieces because a b straight after \x80 would be taken as another
  // hex digit of the escape.
  const struct {
    const char* name;
    const char* utf8;
  } cases[] = {
      {"lone continuation byte",
       "a\x80"
       "b"},
      {"overlong slash", "\xC0\xAF"},
      {"encoded surrogate", "\xED\xA0\x80"},
      {"past U+10FFFF", "\xF4\x90\x80\x80"},
      {"truncated sequence", "\xE6\x97"},
  };
  for (const auto& c : cases) {
    wchar_t* wide = WidenedUTF8(c.utf8);
    EXPECT_EQ(wide, nullptr) << c.name;
    free(wide);
  }
  // Each text holds half a surrogate pair: a high half with nothing after it, then a low half with
  // nothing before it.
  const std::wstring unpaired[] = {std::wstring{L'a', wchar_t(0xD83D)}, std::wstring{wchar_t(0xDE00), L'b'}};
  for (const std::wstring& text : unpaired) {
    char* utf8 = NarrowedUTF16(text.c_str());
    EXPECT_EQ(utf8, nullptr);
    free(utf8);
  }
}

}  // namespace
#endif
