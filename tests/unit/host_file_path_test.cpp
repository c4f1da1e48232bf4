// POSIX paths of host files: absolute, UTF-8, byte for byte as the host
// names them (composed and decomposed names are different files here).
#if !defined(_WIN32)
#include <cstdlib>

#include "host_fixture.h"

namespace {

class FilePathTest : public HostUnitTest, public ::testing::WithParamInterface<double> {
 protected:
  void SetUp() override { StartHost(GetParam()); }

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

// The path's text read from the string record, and through the host.
INSTANTIATE_TEST_SUITE_P(Hosts, FilePathTest, ::testing::Values(2011.4, 2019.1),
                         [](const ::testing::TestParamInfo<double>& p) {
                           return p.param < 2016.0 ? std::string("Record") : std::string("Host");
                         });

}  // namespace

TEST_P(FilePathTest, AbsolutePathsKeepTheirBytes) {
  const std::string dir = ::testing::TempDir();
  const std::string cases[] = {
      "/tmp",
      dir + "not-yet-written.png",  // a destination need not exist
      dir + "no-such-folder/leaf.png",
      "/tmp/caf\xC3\xA9.png",   // form C stays form C
      "/tmp/cafe\xCC\x81.png",  // form D stays form D
      "/tmp/with space/and\ttab.png",
  };
  for (const std::string& path : cases) EXPECT_EQ(PathOf(path), path);
}

TEST_P(FilePathTest, OnlyAbsolutePathsWithoutNulAreTaken) {
  for (const std::string& native : {std::string("relative/name.png"), std::string("name.png"),
                                    std::string(""), std::string("/tmp/a\0b.png", 12)}) {
    REALfolderItem file = host().NewFolderItemAsGiven(native);
    char* path = UnixFilePath(file);
    EXPECT_EQ(path, nullptr) << native;
    free(path);
    host().Release(file);
  }
  EXPECT_EQ(UnixFilePath(nullptr), nullptr);
}
#endif
