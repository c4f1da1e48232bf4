// The atomic file on its own: what is written reaches the destination only
// when committed, by a rename or, for a file that keeps its place, by a copy
// whose growth comes first; discarded, it leaves nothing. On POSIX systems
// it is built twice: as the plugin has it, and with named temporary files
// as on macOS (atomic_file_named_tests).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "file_util.h"
#include "platform/atomic_file.h"
#include "platform/atomic_file_flow.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

#if defined(__linux__) && !defined(PNGZUX_NAMED_TEMPORARY_FILES)
constexpr bool kUnnamed = true;
#else
constexpr bool kUnnamed = false;
#endif

// A file in memory, for the copy: writes that would end past `room` bytes
// fail, as on a full disk.
struct MemoryFile {
  std::string bytes;
  size_t room = SIZE_MAX;
};
MemoryFile& Of(intptr_t file) { return *reinterpret_cast<MemoryFile*>(file); }
bool ReadAt(intptr_t file, uint64_t offset, void* bytes, size_t count) {
  if (offset + count > Of(file).bytes.size()) return false;
  memcpy(bytes, Of(file).bytes.data() + offset, count);
  return true;
}
bool WriteAt(intptr_t file, uint64_t offset, const void* bytes, size_t count) {
  MemoryFile& to = Of(file);
  if (offset + count > to.room) return false;
  if (to.bytes.size() < offset + count) to.bytes.resize(offset + count);
  memcpy(&to.bytes[offset], bytes, count);
  return true;
}
bool Resize(intptr_t file, uint64_t size) {
  Of(file).bytes.resize(size);
  return true;
}
bool Size(intptr_t file, uint64_t& size) {
  size = Of(file).bytes.size();
  return true;
}
bool Sync(intptr_t) { return true; }
constexpr CopyCalls kMemory{ReadAt, WriteAt, Resize, Size, Sync};

std::string Pattern(size_t size, int seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed) >> 3);
  return bytes;
}

intptr_t Handle(MemoryFile& file) { return reinterpret_cast<intptr_t>(&file); }

// Longer, shorter, as long, from nothing, and past one copy buffer.
TEST(CopyIntoPlace, TheNewBytesTakeThePlaceAtAnyLength) {
  const std::pair<size_t, size_t> sizes[] = {{10, 100},   {100, 10},   {50, 50},
                                             {0, 300000}, {300000, 5}, {300000, 600000}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.first) + " bytes become " + std::to_string(size.second));
    MemoryFile to{Pattern(size.first, 1)}, from{Pattern(size.second, 2)};
    EXPECT_TRUE(CopyIntoPlace(Handle(to), Handle(from), from.bytes.size(), kMemory));
    EXPECT_EQ(to.bytes, from.bytes);
  }
}

// No room for the part past the old end: the file keeps its old bytes and
// length, whichever byte the disk fills at.
TEST(CopyIntoPlace, NoRoomToGrowKeepsTheOldBytes) {
  const std::string old = Pattern(1000, 3);
  for (size_t room : {size_t(1000), size_t(1001), size_t(5000), size_t(299999)}) {
    SCOPED_TRACE("room for " + std::to_string(room));
    MemoryFile to{old, room}, from{Pattern(300000, 4)};
    EXPECT_FALSE(CopyIntoPlace(Handle(to), Handle(from), from.bytes.size(), kMemory));
    EXPECT_EQ(to.bytes, old);
  }
}

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = pngtest::MakeTempFolder("pngzux-atomic");
    ASSERT_FALSE(folder_.empty());
  }
  void TearDown() override { pngtest::RemoveTree(folder_); }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::u8path(folder_)))
      names.push_back(entry.path().filename().u8string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The names there besides the destination's own: only a temporary file,
  // with no permission beyond `widest` (what a new file gets; an existing
  // file's replacement stays private until it takes the place).
  void ExpectOnlyTheTemporaryFileBesides(const std::vector<std::string>& expected, unsigned widest) {
    std::vector<std::string> names = Names(), others;
    std::set_difference(names.begin(), names.end(), expected.begin(), expected.end(),
                        std::back_inserter(others));
    if (kUnnamed) {
      EXPECT_TRUE(others.empty()) << others.front();
    }
    EXPECT_LE(others.size(), 1u);
    for (const std::string& name : others) {
      EXPECT_EQ(name.rfind(".pngzux-", 0), 0u) << name;
      EXPECT_LE(name.size(), kTemporaryLeafSize) << name;
#if !defined(_WIN32)
      struct stat info;
      ASSERT_EQ(stat(Path(name).c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777 & ~widest, 0u) << name << " is more open than " << std::oct << widest;
#endif
    }
  }

  static unsigned NewFileMode() {
#if defined(_WIN32)
    return 0666;
#else
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
#endif
  }

  FILE* Open(AtomicFile& file, const std::string& path, const std::string& bytes) {
    FILE* stream = OpenAtomicFile(file, path.c_str());
    EXPECT_NE(stream, nullptr) << path;
    if (stream) {
      EXPECT_EQ(fwrite(bytes.data(), 1, bytes.size(), stream), bytes.size());
    }
    return stream;
  }

  std::string folder_;
};

// A new file appears only when committed, with the bytes written; given up,
// the path stays free.
TEST_F(AtomicFileTest, ANewFileAppearsOnlyWhenCommitted) {
  const std::string path = Path("image.png"), bytes = Pattern(5000, 5);
  for (bool commit : {false, true}) {
    AtomicFile file;
    FILE* stream = Open(file, path, bytes);
    ExpectOnlyTheTemporaryFileBesides({}, NewFileMode());
    if (commit) {
      EXPECT_TRUE(CommitAtomicFile(file, stream));
      EXPECT_EQ(pngtest::ReadFile(path), bytes);
      EXPECT_EQ(Names(), std::vector<std::string>{"image.png"});
    } else {
      DiscardAtomicFile(file, stream);
      EXPECT_TRUE(Names().empty());
    }
  }
}

// An existing file, renamed over or (with a second name) copied into: the
// old bytes until the commit, the new ones after, under every name; given
// up, the old bytes and nothing else.
TEST_F(AtomicFileTest, AnExistingFileHoldsItsBytesUntilTheCommit) {
  const std::string path = Path("image.png"), other = Path("other.png");
  const std::string old = Pattern(70000, 6), bytes = Pattern(3000, 7);
  for (bool linked : {false, true}) {
    for (bool commit : {false, true}) {
      SCOPED_TRACE(std::string(linked ? "a hard-linked file" : "a file") +
                   (commit ? ", committed" : ", discarded"));
      for (const std::string& name : Names()) fs::remove(fs::u8path(Path(name)));
      ASSERT_TRUE(pngtest::WriteFile(path, old));
      std::vector<std::string> names = {"image.png"};
      if (linked) {
        fs::create_hard_link(fs::u8path(path), fs::u8path(other));
        names.push_back("other.png");
      }
      AtomicFile file;
      FILE* stream = Open(file, path, bytes);
      EXPECT_EQ(pngtest::ReadFile(path), old);
      ExpectOnlyTheTemporaryFileBesides(names, 0600);
      if (commit)
        EXPECT_TRUE(CommitAtomicFile(file, stream));
      else
        DiscardAtomicFile(file, stream);
      EXPECT_EQ(pngtest::ReadFile(path), commit ? bytes : old);
      if (linked) {
        EXPECT_EQ(pngtest::ReadFile(other), commit ? bytes : old);
      }
      EXPECT_EQ(Names(), names);
    }
  }
}

#if !defined(_WIN32)
// Replaced, a file keeps its mode, set-ID bits included; copied into, it
// stays the same file.
TEST_F(AtomicFileTest, TheDestinationKeepsItsModeAndAHardLinkItsFile) {
  const std::string path = Path("image.png");
  for (bool linked : {false, true}) {
    for (mode_t mode : {mode_t(0640), mode_t(06755)}) {
      SCOPED_TRACE(std::string(linked ? "a hard-linked file, mode " : "a file, mode ") +
                   std::to_string(mode));
      for (const std::string& name : Names()) fs::remove(fs::u8path(Path(name)));
      ASSERT_TRUE(pngtest::WriteFile(path, "old"));
      if (linked) fs::create_hard_link(fs::u8path(path), fs::u8path(Path("other.png")));
      ASSERT_EQ(chmod(path.c_str(), mode), 0);
      struct stat before, after;
      ASSERT_EQ(stat(path.c_str(), &before), 0);
      AtomicFile file;
      FILE* stream = Open(file, path, "new bytes");
      ASSERT_TRUE(CommitAtomicFile(file, stream));
      ASSERT_EQ(stat(path.c_str(), &after), 0);
      EXPECT_EQ(after.st_mode & 07777, mode);
      EXPECT_EQ(after.st_ino == before.st_ino, linked);
      EXPECT_EQ(pngtest::ReadFile(path), "new bytes");
    }
  }
}
#endif

}  // namespace
