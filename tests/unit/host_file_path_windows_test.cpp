// Windows paths of host files: a drive or UNC path, widened from UTF-8 to
// UTF-16 (an emoji becomes a surrogate pair); anything else is refused.
#if defined(_WIN32)
#include <cstdlib>

#include "host_fixture.h"

namespace {

class WindowsFilePathTest : public HostUnitTest, public ::testing::WithParamInterface<double> {
 protected:
  void SetUp() override { StartHost(GetParam()); }

  // The UTF-16 path of a file whose "NativePath" is these bytes; "<null>"
  // when the plugin refuses it.
  std::wstring PathOf(const std::string& native) {
    REALfolderItem file = host().NewFolderItemAsGiven(native);
    wchar_t* path = WindowsFilePath(file);
    host().Release(file);
    std::wstring result = path ? path : L"<null>";
    free(path);
    return result;
  }
};

INSTANTIATE_TEST_SUITE_P(Hosts, WindowsFilePathTest, ::testing::Values(2011.4, 2019.1),
                         [](const ::testing::TestParamInfo<double>& p) {
                           return p.param < 2016.0 ? std::string("Record") : std::string("Host");
                         });

}  // namespace

TEST_P(WindowsFilePathTest, DriveAndUncPathsAreWidened) {
  const struct {
    std::string native;
    std::wstring wide;
  } cases[] = {
      {"C:\\Users\\x\\out.png", L"C:\\Users\\x\\out.png"},
      {"d:/mixed\\slashes.png", L"d:/mixed\\slashes.png"},
      {"\\\\server\\share\\a.png", L"\\\\server\\share\\a.png"},
      {"C:\\caf\xC3\xA9.png", L"C:\\caf\u00E9.png"},
      {"C:\\cafe\xCC\x81.png", L"C:\\cafe\u0301.png"},
      {"C:\\\xE6\x97\xA5\xE6\x9C\xAC.png", L"C:\\\u65E5\u672C.png"},
      {"C:\\\xF0\x9F\x98\x80.png", L"C:\\\xD83D\xDE00.png"},
  };
  for (const auto& c : cases) EXPECT_TRUE(PathOf(c.native) == c.wide) << c.native;
}

TEST_P(WindowsFilePathTest, OtherPathsAreRefused) {
  for (const std::string& native :
       {std::string("relative\\name.png"), std::string("name.png"), std::string("C:name.png"),
        std::string("/posix/path.png"), std::string("\\\\"), std::string(""), std::string("C:\\a\0b.png", 10),
        std::string("C:\\bad\xFF.png")}) {
    EXPECT_TRUE(PathOf(native) == L"<null>") << native;
  }
  EXPECT_EQ(WindowsFilePath(nullptr), nullptr);
}
#endif
