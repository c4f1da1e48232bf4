// Saves replace a file only with a complete PNG: whatever fails on the way
// (the disk filling up at any byte, a writer given up before WriteEnd, the
// process killed), the file that was there stays byte for byte and nothing
// else is left in its folder or in the system's temporary folder. Where a
// rename would lose something (a second name, another owner, a folder that
// takes no new file) the bytes are copied into the file itself; owner,
// group and mode are kept, links are followed, a read-only file is refused,
// and a destination that is not a regular file is written directly.
#include <fcntl.h>
#include <sys/stat.h>
#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "oneshot_fixture.h"
#include "png_decode.h"

namespace oneshot {
namespace {

namespace fs = std::filesystem;
using picture_util::TestPattern;

const std::string kOld = "the old file";

// Users other than the test's own, for the tests that run as root.
constexpr int kNobody = 65534;
constexpr int kSomeoneElse = 65533;

#if !defined(_WIN32)
constexpr bool kPosix = true;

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

// While alive, the calling thread acts as uid:gid with no other group. The
// raw calls change this thread alone (glibc's would change every thread);
// the save touches files only on it. Root only.
#if defined(SYS_setresuid32)
constexpr long kSetResUid = SYS_setresuid32, kSetResGid = SYS_setresgid32, kSetGroups = SYS_setgroups32;
#else
constexpr long kSetResUid = SYS_setresuid, kSetResGid = SYS_setresgid, kSetGroups = SYS_setgroups;
#endif
class ActingAs {
 public:
  ActingAs(int uid, int gid) : active_(uid >= 0) {
    if (!active_) return;
    groups_.resize(static_cast<size_t>(std::max(0, getgroups(0, nullptr))));
    groups_.resize(
        static_cast<size_t>(std::max(0, getgroups(static_cast<int>(groups_.size()), groups_.data()))));
    EXPECT_EQ(syscall(kSetGroups, 0, nullptr), 0);
    EXPECT_EQ(syscall(kSetResGid, -1, gid, -1), 0);
    EXPECT_EQ(syscall(kSetResUid, -1, uid, -1), 0);
  }
  ~ActingAs() {
    if (!active_) return;
    EXPECT_EQ(syscall(kSetResUid, -1, 0, -1), 0);
    EXPECT_EQ(syscall(kSetResGid, -1, 0, -1), 0);
    EXPECT_EQ(syscall(kSetGroups, groups_.size(), groups_.data()), 0);
  }

 private:
  bool active_;
  std::vector<gid_t> groups_;
};
#else
constexpr bool kPosix = false;
struct ActingAs {
  ActingAs(int, int) {}
};
#endif

void SetEnvironment(const char* name, const char* value) {
#if defined(_WIN32)
  SetEnvironmentVariableA(name, value);
  _putenv_s(name, value ? value : "");
#else
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
#endif
}

// Ends the process as a crash would: no destructor, no cleanup of its own.
[[noreturn]] void Die() {
#if defined(_WIN32)
  TerminateProcess(GetCurrentProcess(), 9);
#else
  raise(SIGKILL);
#endif
  abort();
}
bool Killed(int status) {
#if defined(_WIN32)
  return status == 9;
#else
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
#endif
}

bool IsRoot() {
#if defined(_WIN32)
  return false;
#else
  return geteuid() == 0;
#endif
}

// The number of names a file has.
unsigned LinkCount(const std::string& path) {
#if defined(_WIN32)
  HANDLE file =
      CreateFileW(fs::u8path(path).c_str(), FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  BY_HANDLE_FILE_INFORMATION information{};
  const bool known = file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &information);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return known ? information.nNumberOfLinks : 0;
#else
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? static_cast<unsigned>(info.st_nlink) : 0;
#endif
}

// A destination of each kind a save meets. The POSIX-only kinds need mode
// bits; those with an owner or an identity of their own need root, who can
// give files away and act as another user.
struct Destination {
  const char* kind;
  std::string leaf;
  bool exists = true;
  bool linked = false;         // a second name, other.png
  bool closedFolder = false;   // the folder takes no new file
  int owner = -1, group = -1;  // the file's, when not the test's own
  int actAs = -1;              // the user the save runs as (group the same), when not the test's own
  unsigned mode = 0644;
};

std::vector<Destination> Destinations() {
  std::vector<Destination> all;
  auto add = [&](Destination d) { all.push_back(d); };
  add({"a new file", "image.png", false});
  add({"an existing file", "image.png"});
  add({"a file with a second name", "image.png", true, true});
  std::string japanese;
  for (int i = 0; i < 78; ++i) japanese += "\xE6\x97\xA5";  // 日: 234 bytes
  add({"an existing file named 78 x U+65E5", japanese + ".png"});
  add({"a new file of a 250-byte name", std::string(246, 'a') + ".png", false});
  if (!kPosix) return all;
  // Root writes into any folder: the save runs as nobody, who owns the file.
  if (IsRoot())
    add({"a folder that takes no new file", "image.png", true, false, true, kNobody, kNobody, kNobody, 0664});
  else
    add({"a folder that takes no new file", "image.png", true, false, true});
  add({"a set-user-ID and set-group-ID file", "image.png", true, false, false, -1, -1, -1, 06751});
  if (!IsRoot()) return all;
  add({"another owner's file, saved by root", "image.png", true, false, false, kSomeoneElse, kSomeoneElse, -1,
       0640});
  add({"another owner's file, saved by a third user", "image.png", true, false, false, kSomeoneElse,
       kSomeoneElse, kNobody, 0666});
  // (No set-group-ID bit here: the kernel drops it at any write by a user
  // outside the file's group.)
  add({"the owner's file in a group the owner is not in", "image.png", true, false, false, kNobody, 0,
       kNobody, 0664});
  add({"the owner's file in the owner's group", "image.png", true, false, false, kNobody, kNobody, kNobody,
       0640});
  return all;
}

class AtomicSaveTest : public OneshotTest {
 protected:
  void SetUp() override {
    OneshotTest::SetUp();
    // The system's temporary folder of these saves, watched for leftovers.
    systemTemporary_ = pngtest::MakeTempFolder("pngzux-systemp");
    ASSERT_FALSE(systemTemporary_.empty());
    fs::permissions(fs::u8path(systemTemporary_), fs::perms::all);
    const char* previous = getenv(kTemporaryVariable);
    hadTemporary_ = previous != nullptr;
    if (previous) previousTemporary_ = previous;
    SetTemporary(systemTemporary_.c_str());
  }
  void TearDown() override {
    SetTemporary(hadTemporary_ ? previousTemporary_.c_str() : nullptr);
    pngtest::RemoveTree(systemTemporary_);
    OneshotTest::TearDown();
  }

  static void SetTemporary(const char* folder) { SetEnvironment(kTemporaryVariable, folder); }

  static std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::u8path(folder), error))
      names.push_back(entry.path().filename().u8string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> Names() { return NamesIn(Folder()); }
  std::vector<std::string> SystemTemporaryNames() { return NamesIn(systemTemporary_); }

  // The saves under test, each to `path`: true when it reported success.
  std::vector<std::pair<std::string, std::function<bool(const std::string&)>>> Saves() {
    REALpicture pic = Picture(TestPattern(40, 30), 40, 30);
    REALpicture mask = Mask(TestPattern(40, 30, 3), 40, 30);
    REALarray colors = host().Adopt(host().NewColorArray({0xFF0000, 0x00FF00, 0x0000FF}));
    REALarray alphas = host().Adopt(host().NewIntegerArray({0, 128, 255}));
    return {
        {"SaveAsPNGZUX",
         [=](const std::string& path) {
           return host().CallExtension<bool>(File(path), kSaveAsPNG4, pic, mask, 0.0f);
         }},
        {"SaveAs8BitAlphaPNGZUX",
         [=](const std::string& path) {
           return host().CallExtension<bool>(File(path), kSave8BitAlpha5, pic, colors, alphas, 0.0f);
         }},
        {"PNGWriterZUX", [=](const std::string& path) { return WriteWithWriter(path, pic, mask); }},
    };
  }

  // A writer that has written everything but the end.
  REALobject StartSave(const std::string& path, REALpicture pic, REALpicture mask) {
    REALobject w = host().NewObject(pngzux::writer::kClass);
    EXPECT_TRUE(host().Call<bool>(w, pngzux::writer::kOpenWriteDestination, File(path)));
    EXPECT_TRUE(host().Call<bool>(w, pngzux::writer::kSetRGBPicture, pic, mask));
    EXPECT_TRUE(host().Call<bool>(w, pngzux::writer::kSetHeader, false, RBInteger(-1), RBInteger(-1)));
    EXPECT_TRUE(host().Call<bool>(w, pngzux::writer::kWriteInfo));
    EXPECT_TRUE(host().Call<bool>(w, pngzux::writer::kWriteRows));
    return w;
  }

  bool WriteWithWriter(const std::string& path, REALpicture pic, REALpicture mask) {
    REALobject w = host().NewObject(pngzux::writer::kClass);
    bool ok = host().Call<bool>(w, pngzux::writer::kOpenWriteDestination, File(path)) &&
              host().Call<bool>(w, pngzux::writer::kSetRGBPicture, pic, mask) &&
              host().Call<bool>(w, pngzux::writer::kSetHeader, false, RBInteger(-1), RBInteger(-1)) &&
              host().Call<bool>(w, pngzux::writer::kWriteInfo) &&
              host().Call<bool>(w, pngzux::writer::kWriteRows) &&
              host().Call<bool>(w, pngzux::writer::kWriteEnd);
    host().Call<void>(w, pngzux::writer::kCloseDestination);
    host().Release(w);
    return ok;
  }

  // Makes the destination (with the old bytes when it exists) and returns
  // its path; false when this run cannot make it.
  std::string Prepare(const Destination& d) {
    const std::string path = Path(d.leaf);
    Clear(d);
    if (d.exists) {
      EXPECT_TRUE(pngtest::WriteFile(path, kOld)) << path;
      if (d.linked) fs::create_hard_link(fs::u8path(path), fs::u8path(Path("other.png")));
#if !defined(_WIN32)
      if (d.owner >= 0) {
        EXPECT_EQ(chown(path.c_str(), uid_t(d.owner), gid_t(d.group)), 0);
      }
      EXPECT_EQ(chmod(path.c_str(), d.mode), 0);
#endif
    }
#if !defined(_WIN32)
    EXPECT_EQ(chmod(Folder().c_str(), d.closedFolder ? 0555 : d.actAs >= 0 ? 0777 : 0755), 0);
#endif
    return path;
  }
  void Clear(const Destination& d) {
#if !defined(_WIN32)
    chmod(Folder().c_str(), 0755);
#endif
    std::error_code error;
    for (const std::string& name : Names()) fs::remove(fs::u8path(Path(name)), error);
  }
  std::vector<std::string> ExpectedNames(const Destination& d, bool saved) {
    std::vector<std::string> names;
    if (d.exists || saved) names.push_back(d.leaf);
    if (d.linked) names.push_back("other.png");
    std::sort(names.begin(), names.end());
    return names;
  }

  // The destination after a save that did not complete: as it was.
  void ExpectUntouched(const Destination& d, const std::string& path) {
    if (d.exists) {
      EXPECT_EQ(pngtest::ReadFile(path), kOld);
    }
    if (d.linked) {
      EXPECT_EQ(pngtest::ReadFile(Path("other.png")), kOld);
    }
    EXPECT_EQ(Names(), ExpectedNames(d, false));
    EXPECT_TRUE(SystemTemporaryNames().empty());
  }

  // The destination after a completed save: the new PNG under every name,
  // the old file's owner, group and mode, nothing else left.
  void ExpectSaved(const Destination& d, const std::string& path) {
    EXPECT_TRUE(pngtest::DecodePngFile(path).ok);
    if (d.linked) {
      EXPECT_EQ(pngtest::ReadFile(Path("other.png")), pngtest::ReadFile(path));
      EXPECT_EQ(LinkCount(path), 2u);
    }
#if !defined(_WIN32)
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    if (d.exists) {
      EXPECT_EQ(info.st_mode & 07777, d.mode);
    }
    if (d.owner >= 0) {
      EXPECT_EQ(info.st_uid, uid_t(d.owner));
      EXPECT_EQ(info.st_gid, gid_t(d.group));
    }
#endif
    EXPECT_EQ(Names(), ExpectedNames(d, true));
    EXPECT_TRUE(SystemTemporaryNames().empty());
  }

  std::string systemTemporary_;

 private:
#if defined(_WIN32)
  static constexpr const char* kTemporaryVariable = "TMP";
#else
  static constexpr const char* kTemporaryVariable = "TMPDIR";
#endif
  bool hadTemporary_ = false;
  std::string previousTemporary_;
};

// Every kind of destination, through every save: a completed save leaves
// the new PNG with what the old file had; the writer given up after its
// last row leaves the old file (or no file), and while the save runs the
// temporary file is never more open than the destination will be (on
// Linux it has no name at all, so a crash cannot leave it behind).
TEST_F(AtomicSaveTest, EveryDestinationKeepsTheOldFileUntilTheSaveCompletes) {
  REALpicture pic = Picture(TestPattern(8, 8), 8, 8);
  for (const Destination& d : Destinations()) {
    for (const auto& save : Saves()) {
      SCOPED_TRACE(std::string(d.kind) + ", " + save.first);
      const std::string path = Prepare(d);
      bool saved;
      {
        ActingAs user(d.actAs, d.actAs);
        saved = save.second(path);
      }
      EXPECT_TRUE(saved);
      ExpectSaved(d, path);
    }
    SCOPED_TRACE(std::string(d.kind) + ", given up before WriteEnd");
    const std::string path = Prepare(d);
    REALobject w;
    {
      ActingAs user(d.actAs, d.actAs);
      w = StartSave(path, pic, REALpicture(nullptr));
    }
#if defined(__linux__)
    EXPECT_EQ(Names(), ExpectedNames(d, false)) << "a temporary file with a name";
    EXPECT_TRUE(SystemTemporaryNames().empty()) << "a temporary file with a name";
    // Every file this process has open in the two folders, other than the
    // destination itself.
    mode_t mask = umask(0);
    umask(mask);
    const unsigned final = d.exists ? d.mode : 0666 & ~mask;
    int temporaries = 0;
    for (const fs::directory_entry& fd : fs::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      const std::string target = fs::read_symlink(fd.path(), error).u8string();
      if (error || target == path) continue;
      if (target.rfind(Folder() + "/", 0) != 0 && target.rfind(systemTemporary_ + "/", 0) != 0) continue;
      struct stat info;
      ASSERT_EQ(stat(fd.path().c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777 & ~final, 0u) << target << " is more open than " << std::oct << final;
      ++temporaries;
    }
    EXPECT_EQ(temporaries, 1);
#endif
    host().Release(w);
    ExpectUntouched(d, path);
  }
}

#if !defined(_WIN32)
// Every byte at which the disk can fill up, for every kind of destination
// that exists: the save fails and the old file is untouched; with room for
// all of it the new PNG takes its place.
TEST_F(AtomicSaveTest, AFullDiskAtAnyByteKeepsTheOldFile) {
  for (const Destination& d : Destinations()) {
    if (!d.exists) continue;
    // The plain file at every byte up to 64, the others more sparsely.
    const bool plain = std::string(d.kind) == "an existing file";
    for (const auto& save : Saves()) {
      SCOPED_TRACE(std::string(d.kind) + ", " + save.first);
      ASSERT_TRUE(save.second(Path("reference.png")));
      const std::string reference = pngtest::ReadFile(Path("reference.png"));
      ASSERT_GT(reference.size(), 100u);
      unlink(Path("reference.png").c_str());
      for (size_t limit = 0; limit < reference.size();
           limit += limit < 64 ? (plain ? 1 : 7) : (plain ? 37 : 101)) {
        const std::string path = Prepare(d);
        bool saved;
        {
          ActingAs user(d.actAs, d.actAs);
          FileSizeLimit full(limit);
          saved = save.second(path);
        }
        EXPECT_FALSE(saved) << "room for " << limit << " bytes";
        ExpectUntouched(d, path);
      }
      const std::string path = Prepare(d);
      ActingAs user(d.actAs, d.actAs);
      ASSERT_TRUE(save.second(path));
      EXPECT_EQ(pngtest::ReadFile(path), reference);
    }
  }
}
#else
TEST_F(AtomicSaveTest, AFullDiskAtAnyByteKeepsTheOldFile) {
  GTEST_SKIP() << "needs a file-size limit (RLIMIT_FSIZE)";
}
#endif

// The process dies in the middle of a save: the old file is as it was, a
// new path stays free, and no temporary file is left. The dying save runs
// in a child process, which finds the folder through the environment.
#if defined(PNGZUX_EMULATED)
TEST_F(AtomicSaveTest, AKilledSaveLeavesNothingBehind) {
  GTEST_SKIP()
      << "under qemu-user the test program cannot run itself again; the Linux check that the temporary "
         "file has no name stands in";
}
#else
TEST_F(AtomicSaveTest, AKilledSaveLeavesNothingBehind) {
  const char* kShared = "PNGZUX_KILLED_SAVE_FOLDER";
  const char* inherited = getenv(kShared);
  const std::string folder = inherited ? inherited : Folder();
  if (!inherited) SetEnvironment(kShared, folder.c_str());
  REALpicture pic = Picture(TestPattern(8, 8), 8, 8);
  for (const Destination& d : Destinations()) {
    if (d.actAs >= 0 || d.closedFolder) continue;
    SCOPED_TRACE(d.kind);
    const std::string path = folder + "/" + d.leaf;
    if (!inherited) Prepare(d);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
          // The child's own folders are not the ones watched.
          pngtest::RemoveTree(Folder());
          pngtest::RemoveTree(systemTemporary_);
          StartSave(path, pic, REALpicture(nullptr));
          Die();
        },
        Killed, "");
    ExpectUntouched(d, path);
  }
  SetEnvironment(kShared, nullptr);
}
#endif

// A read-only file stays refused, as when the save opened it for writing,
// although its folder would let a new file replace it: also for root, who
// could write it, and for another user.
TEST_F(AtomicSaveTest, AReadOnlyFileIsRefused) {
  const std::string path = Path("image.png");
  std::vector<int> users = {-1};
  if (IsRoot()) users.push_back(kNobody);
  for (int user : users) {
    ASSERT_TRUE(pngtest::WriteFile(path, kOld));
    fs::permissions(fs::u8path(path),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    fs::permissions(fs::u8path(Folder()), fs::perms::all, fs::perm_options::add);
    for (const auto& save : Saves()) {
      SCOPED_TRACE(save.first + (user < 0 ? ", as the test's own user" : ", as another user"));
      bool saved;
      {
        ActingAs as(user, user);
        saved = save.second(path);
      }
      EXPECT_FALSE(saved);
      EXPECT_EQ(pngtest::ReadFile(path), kOld);
      EXPECT_EQ(Names(), std::vector<std::string>{"image.png"});
      EXPECT_TRUE(SystemTemporaryNames().empty());
    }
    fs::permissions(fs::u8path(path), fs::perms::owner_write, fs::perm_options::add);
  }
}

// A file with a second name (a hard link) stays one file: the new PNG is
// copied into it, so both names show it.
TEST_F(AtomicSaveTest, AHardLinkedFileIsWrittenInPlace) {
  const std::string path = Path("image.png"), other = Path("other.png");
  for (const auto& save : Saves()) {
    SCOPED_TRACE(save.first);
    fs::remove(fs::u8path(path));
    fs::remove(fs::u8path(other));
    ASSERT_TRUE(pngtest::WriteFile(path, kOld));
    fs::create_hard_link(fs::u8path(path), fs::u8path(other));
#if !defined(_WIN32)
    struct stat before, after, second;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
#endif
    ASSERT_TRUE(save.second(path));
#if !defined(_WIN32)
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    ASSERT_EQ(stat(other.c_str(), &second), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(second.st_ino, before.st_ino);
#endif
    EXPECT_EQ(LinkCount(path), 2u);
    EXPECT_TRUE(pngtest::DecodePngFile(other).ok);
    EXPECT_EQ(Names(), (std::vector<std::string>{"image.png", "other.png"}));
  }
}

#if defined(_WIN32)
// Another program holds the file for a moment, without letting it be
// replaced (as viewers and virus scanners do): the save waits for it
// instead of failing.
TEST_F(AtomicSaveTest, AFileHeldForAMomentIsReplacedOnceFree) {
  const std::string path = Path("image.png");
  for (const auto& save : Saves()) {
    SCOPED_TRACE(save.first);
    ASSERT_TRUE(pngtest::WriteFile(path, kOld));
    HANDLE held = CreateFileW(fs::u8path(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::thread holder([held] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      CloseHandle(held);
    });
    const bool saved = save.second(path);
    holder.join();
    EXPECT_TRUE(saved);
    EXPECT_TRUE(pngtest::DecodePngFile(path).ok);
    EXPECT_EQ(Names(), std::vector<std::string>{"image.png"});
  }
}
#else
TEST_F(AtomicSaveTest, AFileHeldForAMomentIsReplacedOnceFree) {
  GTEST_SKIP() << "only Windows keeps an open file from being replaced";
}
#endif

#if !defined(_WIN32)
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
#else
TEST_F(AtomicSaveTest, LinksAreFollowedAndModeBitsKept) {
  GTEST_SKIP() << "needs symbolic links and mode bits";
}
TEST_F(AtomicSaveTest, APipeIsWrittenDirectly) { GTEST_SKIP() << "needs fifos"; }
#endif

}  // namespace
}  // namespace oneshot
