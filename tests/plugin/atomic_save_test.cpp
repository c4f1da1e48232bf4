// Saves replace a file only with a complete PNG: whatever fails on the way
// (the disk filling up at any byte, a writer given up before WriteEnd), the
// file that was there stays byte for byte and nothing else is left in its
// folder. Links are followed, permission bits kept, and a destination that
// is not a regular file is written directly.
#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "oneshot_fixture.h"
#include "png_decode.h"

namespace oneshot {
namespace {

using picture_util::TestPattern;

const std::string kOld = "the old file";

// Writes past `limit` bytes of any file fail (EFBIG) while it is alive, as
// on a disk that is full at that point.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = signal(SIGXFSZ, SIG_IGN);
    rlimit now = saved_;
    now.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &now);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

class AtomicSaveTest : public OneshotTest {
 protected:
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    if (DIR* dir = opendir(Folder().c_str())) {
      while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
      }
      closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // The saves under test, each to `path`: true when it reported success.
  std::vector<std::pair<std::string, std::function<bool(const std::string&)>>> Saves() {
    REALpicture pic = Picture(TestPattern(40, 30), 40, 30);
    REALpicture mask = Mask(TestPattern(40, 30, 3), 40, 30);
    REALarray colors = host().Adopt(host().NewColorArray({0xFF0000, 0x00FF00, 0x0000FF}));
    REALarray alphas = host().Adopt(host().NewIntegerArray({0, 128, 255}));
    return {
        {"SaveAsPNGZUX",
         [=](const std::string& path) { return host().CallExtension<bool>(File(path), kSaveAsPNG4, pic, mask, 0.0f); }},
        {"SaveAs8BitAlphaPNGZUX",
         [=](const std::string& path) {
           return host().CallExtension<bool>(File(path), kSave8BitAlpha5, pic, colors, alphas, 0.0f);
         }},
        {"PNGWriterZUX", [=](const std::string& path) { return WriteWithWriter(path, pic, mask); }},
    };
  }

  bool WriteWithWriter(const std::string& path, REALpicture pic, REALpicture mask) {
    REALobject w = host().NewObject(pngzux::writer::kClass);
    bool ok = host().Call<bool>(w, pngzux::writer::kOpenWriteDestination, File(path)) &&
              host().Call<bool>(w, pngzux::writer::kSetRGBPicture, pic, mask) &&
              host().Call<bool>(w, pngzux::writer::kSetHeader, false, RBInteger(-1), RBInteger(-1)) &&
              host().Call<bool>(w, pngzux::writer::kWriteInfo) && host().Call<bool>(w, pngzux::writer::kWriteRows) &&
              host().Call<bool>(w, pngzux::writer::kWriteEnd);
    host().Call<void>(w, pngzux::writer::kCloseDestination);
    host().Release(w);
    return ok;
  }
};

// Every byte at which the disk can fill up: the save fails and the old file
// is untouched; with room for all of it the new PNG takes its place.
TEST_F(AtomicSaveTest, AFullDiskAtAnyByteKeepsTheOldFile) {
  const std::string path = Path("image.png");
  for (const auto& save : Saves()) {
    SCOPED_TRACE(save.first);
    ASSERT_TRUE(save.second(Path("reference.png")));
    const std::string reference = pngtest::ReadFile(Path("reference.png"));
    ASSERT_GT(reference.size(), 100u);
    unlink(Path("reference.png").c_str());
    for (size_t limit = 0; limit < reference.size(); limit += limit < 64 ? 1 : 37) {
      ASSERT_TRUE(pngtest::WriteFile(path, kOld));
      bool saved;
      {
        FileSizeLimit full(limit);
        saved = save.second(path);
      }
      EXPECT_FALSE(saved) << "room for " << limit << " bytes";
      EXPECT_EQ(pngtest::ReadFile(path), kOld) << "room for " << limit << " bytes";
      EXPECT_EQ(Names(), std::vector<std::string>{"image.png"}) << "room for " << limit << " bytes";
    }
    ASSERT_TRUE(save.second(path));
    EXPECT_EQ(pngtest::ReadFile(path), reference);
    EXPECT_EQ(Names(), std::vector<std::string>{"image.png"});
  }
}

// A writer given up before WriteEnd (closed, or dropped by the host) holds
// no PNG: the old file stays, and a new path stays free.
TEST_F(AtomicSaveTest, AWriterGivenUpBeforeWriteEndLeavesTheOldFile) {
  REALpicture pic = Picture(TestPattern(8, 8), 8, 8);
  for (bool closed : {true, false}) {
    for (bool existed : {true, false}) {
      SCOPED_TRACE(std::string(closed ? "CloseDestination" : "destructor") + (existed ? ", old file" : ", new path"));
      const std::string path = Path("image.png");
      if (existed) {
        ASSERT_TRUE(pngtest::WriteFile(path, kOld));
      }
      REALobject w = host().NewObject(pngzux::writer::kClass);
      ASSERT_TRUE(host().Call<bool>(w, pngzux::writer::kOpenWriteDestination, File(path)));
      ASSERT_TRUE(host().Call<bool>(w, pngzux::writer::kSetRGBPicture, pic, REALpicture(nullptr)));
      ASSERT_TRUE(host().Call<bool>(w, pngzux::writer::kSetHeader, false, RBInteger(-1), RBInteger(-1)));
      ASSERT_TRUE(host().Call<bool>(w, pngzux::writer::kWriteInfo));
      ASSERT_TRUE(host().Call<bool>(w, pngzux::writer::kWriteRows));
      if (closed) host().Call<void>(w, pngzux::writer::kCloseDestination);
      host().Release(w);
      if (existed) {
        EXPECT_EQ(pngtest::ReadFile(path), kOld);
        EXPECT_EQ(Names(), std::vector<std::string>{"image.png"});
        unlink(path.c_str());
      } else {
        EXPECT_TRUE(Names().empty());
      }
    }
  }
}

// The file a link names is replaced, and keeps its permission bits; the
// link stays a link. A link to a file not made yet makes that file.
TEST_F(AtomicSaveTest, LinksAreFollowedAndModeBitsKept) {
  ASSERT_EQ(mkdir(Path("real").c_str(), 0755), 0);
  const std::string target = Path("real/image.png");
  for (const auto& save : Saves()) {
    SCOPED_TRACE(save.first);
    unlink(Path("link.png").c_str());
    unlink(target.c_str());
    ASSERT_EQ(symlink("real/image.png", Path("link.png").c_str()), 0);
    ASSERT_TRUE(save.second(Path("link.png"))) << "a link to nothing yet";
    EXPECT_TRUE(pngtest::DecodePngFile(target).ok);

    ASSERT_TRUE(pngtest::WriteFile(target, kOld));
    ASSERT_EQ(chmod(target.c_str(), 0604), 0);
    ASSERT_TRUE(save.second(Path("link.png")));
    struct stat info;
    ASSERT_EQ(lstat(Path("link.png").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    EXPECT_TRUE(pngtest::DecodePngFile(target).ok);
    EXPECT_EQ(Names(), (std::vector<std::string>{"link.png", "real"}));
  }
}

// A read-only file stays refused, as when the save opened it for writing,
// although its folder would let a new file replace it.
TEST_F(AtomicSaveTest, AReadOnlyFileIsRefused) {
  const std::string path = Path("image.png");
  ASSERT_TRUE(pngtest::WriteFile(path, kOld));
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  ASSERT_EQ(chmod(Folder().c_str(), 0777), 0);
  for (const auto& save : Saves()) {
    SCOPED_TRACE(save.first);
    bool root = geteuid() == 0;
    if (root) setfsuid(65534);
    bool saved = save.second(path);
    if (root) setfsuid(0);
    EXPECT_FALSE(saved);
    EXPECT_EQ(pngtest::ReadFile(path), kOld);
    EXPECT_EQ(Names(), std::vector<std::string>{"image.png"});
  }
}

// A file with a second name (a hard link) is written in place: both names
// show the new PNG and stay one file. A replacement would leave the second
// name with the old bytes.
TEST_F(AtomicSaveTest, AHardLinkedFileIsWrittenInPlace) {
  const std::string path = Path("image.png"), other = Path("other.png");
  for (const auto& save : Saves()) {
    SCOPED_TRACE(save.first);
    unlink(path.c_str());
    unlink(other.c_str());
    ASSERT_TRUE(pngtest::WriteFile(path, kOld));
    ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
    struct stat before, after, second;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    ASSERT_TRUE(save.second(path));
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    ASSERT_EQ(stat(other.c_str(), &second), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(second.st_ino, before.st_ino);
    EXPECT_TRUE(pngtest::DecodePngFile(other).ok);
    EXPECT_EQ(Names(), (std::vector<std::string>{"image.png", "other.png"}));
  }
}

// A pipe cannot be replaced by a rename: the PNG goes into it directly, and
// it stays a pipe.
TEST_F(AtomicSaveTest, APipeIsWrittenDirectly) {
  const std::string path = Path("pipe");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  for (const auto& save : Saves()) {
    SCOPED_TRACE(save.first);
    int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(save.second(path));
    std::string bytes(1 << 16, '\0');
    ssize_t got = read(reader, &bytes[0], bytes.size());
    close(reader);
    ASSERT_GT(got, 8);
    bytes.resize(static_cast<size_t>(got));
    EXPECT_TRUE(pngtest::DecodePng(bytes).ok);
    struct stat info;
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(Names(), std::vector<std::string>{"pipe"});
  }
}

}  // namespace
}  // namespace oneshot
#else
#include <gtest/gtest.h>

TEST(AtomicSaveTest, AFullDiskAtAnyByteKeepsTheOldFile) { GTEST_SKIP() << "needs POSIX file-system features (a file-system user id, /dev/full, fifos, symbolic links, mode bits)"; }
TEST(AtomicSaveTest, AWriterGivenUpBeforeWriteEndLeavesTheOldFile) { GTEST_SKIP() << "needs POSIX file-system features (a file-system user id, /dev/full, fifos, symbolic links, mode bits)"; }
TEST(AtomicSaveTest, LinksAreFollowedAndModeBitsKept) { GTEST_SKIP() << "needs POSIX file-system features (a file-system user id, /dev/full, fifos, symbolic links, mode bits)"; }
TEST(AtomicSaveTest, AReadOnlyFileIsRefused) { GTEST_SKIP() << "needs POSIX file-system features (a file-system user id, /dev/full, fifos, symbolic links, mode bits)"; }
TEST(AtomicSaveTest, AHardLinkedFileIsWrittenInPlace) { GTEST_SKIP() << "needs POSIX file-system features (a file-system user id, /dev/full, fifos, symbolic links, mode bits)"; }
TEST(AtomicSaveTest, APipeIsWrittenDirectly) { GTEST_SKIP() << "needs POSIX file-system features (a file-system user id, /dev/full, fifos, symbolic links, mode bits)"; }
#endif
