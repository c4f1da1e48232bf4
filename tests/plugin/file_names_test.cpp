// Files named beyond ASCII: é, 日本 and an emoji (outside the BMP: a
// surrogate pair on Windows), composed (form C) and decomposed (form D),
// saved through the plugin as new files and over existing ones, found under
// exactly that name by the file system, and opened again through the plugin.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "oneshot_fixture.h"
#include "png_decode.h"

namespace oneshot {
namespace {

namespace fs = std::filesystem;

struct Name {
  const char* label;
  std::string composed, decomposed;  // the same when no character decomposes
};

const Name kNames[] = {
    {"AcuteE", "caf\xC3\xA9.png", "cafe\xCC\x81.png"},
    {"Japanese", "\xE6\x97\xA5\xE6\x9C\xAC.png", "\xE6\x97\xA5\xE6\x9C\xAC.png"},
    {"Emoji", "\xF0\x9F\x98\x80.png", "\xF0\x9F\x98\x80.png"},
    {"AllThree", "\xE6\x97\xA5\xE6\x9C\xAC caf\xC3\xA9 \xF0\x9F\x98\x80.png",
     "\xE6\x97\xA5\xE6\x9C\xAC cafe\xCC\x81 \xF0\x9F\x98\x80.png"},
};

// Read by the file system's own name (UTF-16 on Windows), not by the plugin.
std::string Contents(const std::string& utf8) {
  std::ifstream in(fs::u8path(utf8), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class FileNameTest : public OneshotTest {
 protected:
  bool Save(const std::string& path, REALpicture pic) {
    return host().CallExtension<bool>(File(path), kSaveAsPNG3, pic, 0.0f);
  }
  REALobject Open(const std::string& path) {
    return host().Adopt(host().CallExtension<REALobject>(File(path), kOpenAsPNG, 0.0f, false));
  }

  // Saves into path, checks the file under that name, opens it again.
  void SaveAndOpen(const std::string& path) {
    const Rgba pixels = picture_util::TestPattern(5, 3);
    ASSERT_TRUE(Save(path, Picture(pixels, 5, 3)));
    pngtest::DecodedPng png = pngtest::DecodePng(Contents(path));
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.width, 5u);
    EXPECT_EQ(png.height, 3u);
    REALobject loaded = Open(path);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(host().GetInteger(loaded, "Width"), 5);
  }
};

TEST_F(FileNameTest, NewFilesGetExactlyTheirName) {
  for (const Name& name : kNames) {
    for (const std::string& form : {name.composed, name.decomposed}) {
      SCOPED_TRACE(std::string(name.label) + (form == name.composed ? ", form C" : ", form D"));
      const std::string path = Path(form);
      const std::string other = Path(form == name.composed ? name.decomposed : name.composed);
      std::error_code error;
      fs::remove(fs::u8path(path), error);
      fs::remove(fs::u8path(other), error);
      SaveAndOpen(path);
#if !defined(__APPLE__)
      // Linux and Windows keep a name's bytes: the other form is another file.
      if (other != path) {
        EXPECT_FALSE(fs::exists(fs::u8path(other)));
      }
#endif
    }
  }
  EXPECT_TRUE(host().TakeExceptions().empty());
}

TEST_F(FileNameTest, ExistingFilesAreReplaced) {
  for (const Name& name : kNames) {
    for (const std::string& form : {name.composed, name.decomposed}) {
      SCOPED_TRACE(std::string(name.label) + (form == name.composed ? ", form C" : ", form D"));
      const std::string path = Path(form);
      std::ofstream(fs::u8path(path), std::ios::binary) << "not a PNG, long enough to be cut short";
      ASSERT_TRUE(fs::exists(fs::u8path(path)));
      SaveAndOpen(path);
    }
  }
  EXPECT_TRUE(host().TakeExceptions().empty());
}

}  // namespace
}  // namespace oneshot
