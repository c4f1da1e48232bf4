// POSIX paths of host files: absolute, UTF-8, byte for byte as the host
// names them (composed and decomposed names are different files here).
#include <cstdlib>
#include <cstring>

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

TEST_F(FilePathTest, NoPathForNulNamesOrNoFile) {
  EXPECT_EQ(PathOf(std::string("/tmp/a\0b.png", 12)), "<null>");
  EXPECT_EQ(UnixFilePath(nullptr), nullptr);
}

namespace {

// A host whose files answer "NativePath" with the text given here.
const char* gNativePath = nullptr;
bool NativePathOf(REALobject, const char*, REALstring* out) {
  if (!gNativePath) return false;
  *out = REALBuildString(gNativePath, static_cast<RBInteger>(strlen(gNativePath)));
  REALSetStringEncoding(*out, kEncodingUTF8);
  return true;
}
void* ResolveWithNativePath(const char* name) {
  if (strcmp(name, "REALGetPropValueString") == 0) return reinterpret_cast<void*>(&NativePathOf);
  return standin::Host::Resolver()(name);
}

}  // namespace

TEST(FilePathFromHost, OnlyAbsolutePathsAreTaken) {
  RunInFreshProcess([] {
    standin::Host host;
    gResolver = &ResolveWithNativePath;
    rbversion_rbversion = 2019.1;
    REALfolderItem file = host.NewFolderItem("/tmp/any");
    struct Case {
      const char* native;
      const char* path;  // null: refused
    } cases[] = {{"relative/name.png", nullptr}, {"", nullptr}, {"name.png", nullptr},
                 {"/abs/name.png", "/abs/name.png"}, {nullptr, nullptr}};
    for (const Case& c : cases) {
      gNativePath = c.native;
      char* path = UnixFilePath(file);
      if (c.path) {
        EXPECT_STREQ(path, c.path);
      } else {
        EXPECT_EQ(path, nullptr) << (c.native ? c.native : "no answer");
      }
      free(path);
    }
    host.Release(file);
    for (const std::string& problem : host.Finish()) ADD_FAILURE() << "host: " << problem;
  });
}
