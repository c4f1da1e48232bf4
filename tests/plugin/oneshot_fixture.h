// Shared pieces of the one-call function tests: fixture PNGs from RGBA,
// host strings, and a scratch folder for files.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "file_util.h"
#include "picture_util.h"
#include "plugin_test.h"
#include "pngzux/declarations.h"
#include "temp_folder.h"

namespace oneshot {

using namespace pngzux::global;
using namespace pngzux::folderitem;
using picture_util::Rgba;
using pngzux::picture::kCombine;

// Open file descriptors of this process (a closed stream gives its one back).
inline int OpenDescriptors() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir)) ++count;
    closedir(dir);
  }
  return count;
}

class OneshotTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    folder_ = pngtest::MakeTempFolder("pngzux-oneshot");
    ASSERT_FALSE(folder_.empty());
    // Reachable for the ordinary user some file tests act as.
    ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
  }
  void TearDown() override {
    PluginTest::TearDown();
    if (!pngtest::RemoveTree(folder_)) ADD_FAILURE() << "could not remove " << folder_;
  }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  const std::string& Folder() const { return folder_; }

  // Host values the host itself drops at the end of the test.
  REALstring Bytes(const std::string& bytes) { return host().Adopt(host().NewString(bytes, kEncodingNone)); }
  REALfolderItem File(const std::string& path) { return host().Adopt(host().NewFolderItem(path)); }
  REALpicture Picture(const Rgba& rgba, int width, int height) {
    return host().Adopt(picture_util::NewPictureFromRgba(host(), rgba, width, height));
  }
  REALpicture Mask(const Rgba& rgba, int width, int height) {
    return host().Adopt(picture_util::NewMaskFromRgba(host(), rgba, width, height));
  }
  REALpicture PictureWithOwnMask(const Rgba& rgba, int width, int height) {
    return host().Adopt(picture_util::NewPictureWithOwnMask(host(), rgba, width, height));
  }

 private:
  std::string folder_;
};

}  // namespace oneshot
