// POSIX paths of host files: absolute, UTF-8, byte for byte as the host
// names them (composed and decomposed names are different files here).
#include <cstdlib>

#include "host_fixture.h"

namespace {

class FilePathTest : public HostUnitTest {
 protected:
  void SetUp() override { StartHost(2019.1); }

  // The path of a file the host names by path; "<null>" when there is none.
  std::string PathOf(const std::string& native) {
    REALfolderItem file = host().NewFolderItem(native);
    char* path = UnixFilePath(file);
    host().Release(file);
    std::string result = path ? path : "<null>";
    free(path);
    return result;
  }
};

}  // namespace

TEST_F(FilePathTest, AbsolutePathsKeepTheirBytes) {
  const std::string dir = ::testing::TempDir();
  const std::string cases[] = {
      "/tmp",
      dir + "not-yet-written.png",               // a destination need not exist
      dir + "no-such-folder/leaf.png",
      "/tmp/caf\xC3\xA9.png",                    // form C stays form C
      "/tmp/cafe\xCC\x81.png",                   // form D stays form D
      "/tmp/with space/and\ttab.png",
  };
  for (const std::string& path : cases) EXPECT_EQ(PathOf(path), path);
}

TEST_F(FilePathTest, NoPathForRelativeEmptyOrNulNames) {
  EXPECT_EQ(PathOf("relative/name.png"), "<null>");
  EXPECT_EQ(PathOf(""), "<null>");
  EXPECT_EQ(PathOf(std::string("/tmp/a\0b.png", 12)), "<null>");
  EXPECT_EQ(UnixFilePath(nullptr), nullptr);
}
