// Destinations: memory collected by Finish, files closed by
// CloseDestination, and writing with no destination at all.
#include <dirent.h>
#include <sys/stat.h>

#include <filesystem>

#include "writer_fixture.h"

namespace writertest {
namespace {

#if defined(_WIN32)
// Windows cannot rename a file this process holds open (the C library opens
// without delete sharing): a refused rename is an open file.
bool HeldOpen(const std::filesystem::path& file) {
  std::error_code error;
  const std::filesystem::path moved = file.string() + ".moved";
  std::filesystem::rename(file, moved, error);
  if (error) return std::filesystem::exists(file);
  std::filesystem::rename(moved, file, error);
  return false;
}

int OpenDescriptorsOf(const std::string& path) { return HeldOpen(std::filesystem::u8path(path)) ? 1 : 0; }

// Files in folder this process holds open.
int OpenDescriptorsIn(const std::string& folder) {
  int count = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(folder), error))
    count += HeldOpen(entry.path());
  return count;
}
#else
// Open descriptors of this process whose file matches.
template <typename Match>
int OpenDescriptorsWhere(Match match) {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return -1;
  while (dirent* entry = readdir(dir)) {
    char target[4096];
    std::string link = std::string("/proc/self/fd/") + entry->d_name;
    ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n > 0 && match(std::string(target, n))) count++;
  }
  closedir(dir);
  return count;
}

// Open descriptors of this process that refer to path.
int OpenDescriptorsOf(const std::string& path) {
  return OpenDescriptorsWhere([&](const std::string& file) { return file == path; });
}

// Open descriptors of this process on files in folder (a temporary file
// that a destination writes before it replaces the real one).
int OpenDescriptorsIn(const std::string& folder) {
  return OpenDescriptorsWhere([&](const std::string& file) { return file.rfind(folder + "/", 0) == 0; });
}
#endif

// Names in folder, "." and ".." left out.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (dirent* entry = readdir(dir))
    if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
      names.push_back(entry->d_name);
  closedir(dir);
  return names;
}

long SizeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? long(info.st_size) : -1;
}

class DestinationTest : public WriterTest {
 protected:
  void WriteAll(REALobject w, const Image& image) {
    SetSize(w, image);
    ASSERT_TRUE(SetRows(w, image.rows));
    ASSERT_TRUE(SetHeader(w));
    ASSERT_TRUE(WriteInfo(w));
    ASSERT_TRUE(WriteRows(w));
    ASSERT_TRUE(WriteEnd(w));
  }
};

TEST_F(DestinationTest, FinishReturnsNilWithoutCollectableBytes) {
  struct Case {
    const char* name;
    std::function<void(REALobject)> setUp;
  };
  TempDir dir;
  const Case cases[] = {
      {"no destination", [](REALobject) {}},
      {"file destination", [&](REALobject w) { ASSERT_TRUE(OpenFile(w, dir.File("a.png"))); }},
      {"memory, nothing written", [&](REALobject w) { ASSERT_TRUE(OpenMemory(w)); }},
      {"after CloseDestination",
       [&](REALobject w) {
         ASSERT_TRUE(OpenMemory(w));
         WriteAll(w, Pattern(0, 2, 2));
         CloseDestination(w);
       }},
      {"second Finish",
       [&](REALobject w) {
         ASSERT_TRUE(OpenMemory(w));
         WriteAll(w, Pattern(0, 2, 2));
         EXPECT_FALSE(Finish(w).empty());
       }},
  };
  for (const Case& c : cases) {
    REALobject w = NewWriter();
    c.setUp(w);
    bool isNil = false;
    Finish(w, nullptr, &isNil);
    EXPECT_TRUE(isNil) << c.name;
  }
}

// An image begun and not ended is no PNG: Finish gives nil in the middle
// and keeps the bytes, so the Finish after WriteEnd returns the whole file.
TEST_F(DestinationTest, FinishInTheMiddleOfAnImageGivesNil) {
  REALobject w = NewWriter();
  Image image = Pattern(6, 5, 4);
  ASSERT_TRUE(OpenMemory(w));
  SetSize(w, image);
  ASSERT_TRUE(SetRows(w, image.rows));
  ASSERT_TRUE(SetHeader(w));
  ASSERT_TRUE(WriteInfo(w));
  bool isNil = false;
  EXPECT_EQ(Finish(w, nullptr, &isNil), "");
  EXPECT_TRUE(isNil) << "after WriteInfo";
  ASSERT_TRUE(WriteRows(w));
  EXPECT_EQ(Finish(w, nullptr, &isNil), "");
  EXPECT_TRUE(isNil) << "after WriteRows";
  ASSERT_TRUE(WriteEnd(w));
  std::string whole = Finish(w);
  pngtest::DecodedPng png = pngtest::DecodePng(whole);
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_EQ(png.rows, image.rows);
  EXPECT_EQ(Finish(w, nullptr, &isNil), "");
  EXPECT_TRUE(isNil) << "a second Finish";
}

// Rows cut short by a libpng error never become a PNG either.
TEST_F(DestinationTest, FinishAfterAFailedImageGivesNil) {
  REALobject w = NewWriter();
  Image image = Pattern(2, 3, 3);
  ASSERT_TRUE(OpenMemory(w));
  SetSize(w, image);
  ASSERT_TRUE(SetRows(w, image.rows));
  ASSERT_TRUE(SetHeader(w));
  ASSERT_TRUE(WriteInfo(w));
  WriteRow(w, Block(image.rows[0]));
  EXPECT_FALSE(WriteEnd(w)) << "two rows are missing";
  bool isNil = false;
  EXPECT_EQ(Finish(w, nullptr, &isNil), "");
  EXPECT_TRUE(isNil);
}

// The signature and the header went to the first destination: a second one
// after WriteInfo is refused with Error, and the image ends where it began.
using WriterDestinationEvents = BothAttachments<DestinationTest>;

TEST_P(WriterDestinationEvents, NoNewDestinationAfterWriteInfo) {
  TempDir dir;
  const std::string path = dir.File("late.png");
  REALobject w = NewWriter();
  Image image = Pattern(2, 3, 2);
  ASSERT_TRUE(OpenMemory(w));
  SetSize(w, image);
  ASSERT_TRUE(SetRows(w, image.rows));
  ASSERT_TRUE(SetHeader(w));
  ASSERT_TRUE(WriteInfo(w));
  EXPECT_FALSE(OpenFile(w, path));
  EXPECT_FALSE(OpenMemory(w));
  EXPECT_EQ(ErrorCount(w), 2u);
  EXPECT_NE(access(path.c_str(), F_OK), 0) << "the file was made";
  ASSERT_TRUE(WriteRows(w));
  ASSERT_TRUE(WriteEnd(w));
  pngtest::DecodedPng png = pngtest::DecodePng(Finish(w));
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_EQ(png.rows, image.rows);
}

// Without a destination nothing is written through libpng's default
// stream: every write fails with Error and the writer can go on once one
// is opened.
TEST_P(WriterDestinationEvents, WritingWithoutDestinationFails) {
  REALobject w = NewWriter();
  Image image = Pattern(2, 3, 2);
  SetSize(w, image);
  ASSERT_TRUE(SetRows(w, image.rows));
  ASSERT_TRUE(SetHeader(w));
  EXPECT_FALSE(WriteInfo(w));
  EXPECT_FALSE(WriteEnd(w));
  EXPECT_EQ(EventTexts(w), (std::vector<std::string>{"Error: No write destination is open",
                                                     "Error: No write destination is open"}));
  ASSERT_TRUE(OpenMemory(w));
  ASSERT_TRUE(WriteInfo(w));
  ASSERT_TRUE(WriteRows(w));
  ASSERT_TRUE(WriteEnd(w));
  pngtest::DecodedPng png = pngtest::DecodePng(Finish(w));
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_EQ(png.rows, image.rows);
}

// A closed file is no destination any more: libpng keeps no pointer to it.
// Closed before WriteEnd it holds no PNG, so it never takes the file's
// place, and nothing of it is left in the folder.
TEST_P(WriterDestinationEvents, WritingAfterCloseDestinationFails) {
  TempDir dir;
  std::string path = dir.File("closed.png");
  REALobject w = NewWriter();
  Image image = Pattern(2, 3, 2);
  ASSERT_TRUE(OpenFile(w, path));
  SetSize(w, image);
  ASSERT_TRUE(SetRows(w, image.rows));
  ASSERT_TRUE(SetHeader(w));
  ASSERT_TRUE(WriteInfo(w));
  EXPECT_EQ(OpenDescriptorsIn(dir.Path()), 1);
  CloseDestination(w);
  EXPECT_EQ(OpenDescriptorsIn(dir.Path()), 0);
  EXPECT_TRUE(FilesIn(dir.Path()).empty());
  EXPECT_FALSE(WriteRows(w));
  EXPECT_FALSE(WriteEnd(w));
  EXPECT_EQ(ErrorCount(w), 2u);
  EXPECT_EQ(SizeOf(path), -1);
}

TEST_P(WriterDestinationEvents, FilesThatCannotBeWrittenGiveFalse) {
  TempDir dir;
  for (const std::string& path : {dir.Path() + "/missing/folder/x.png", dir.Path()}) {
    REALobject w = NewWriter();
    EXPECT_FALSE(OpenFile(w, path)) << path;
    EXPECT_TRUE(host().TakeExceptions().empty()) << path;
    EXPECT_TRUE(host().Events(w).empty()) << path;
  }
}

// A second OpenWriteDestination closes the first stream or drops the first
// buffer; the output goes to the destination opened last.
TEST_P(WriterDestinationEvents, SecondOpenReplacesTheFirst) {
  TempDir dir;
  std::string first = dir.File("first.png"), second = dir.File("second.png");
  Image image = Pattern(4, 3, 3);

  REALobject fileThenFile = NewWriter();
  ASSERT_TRUE(OpenFile(fileThenFile, first));
  ASSERT_TRUE(OpenFile(fileThenFile, second));
  EXPECT_EQ(OpenDescriptorsIn(dir.Path()), 1);
  WriteAll(fileThenFile, image);
  CloseDestination(fileThenFile);
  // The first file was given up before it held a PNG: never made.
  EXPECT_EQ(SizeOf(first), -1);
  EXPECT_EQ(pngtest::DecodePngFile(second).rows, image.rows);

  REALobject fileThenMemory = NewWriter();
  ASSERT_TRUE(OpenFile(fileThenMemory, first));
  ASSERT_TRUE(OpenMemory(fileThenMemory));
  EXPECT_EQ(OpenDescriptorsIn(dir.Path()), 0);
  WriteAll(fileThenMemory, image);
  EXPECT_EQ(pngtest::DecodePng(Finish(fileThenMemory)).rows, image.rows);
  EXPECT_EQ(SizeOf(first), -1);

  REALobject memoryThenFile = NewWriter();
  ASSERT_TRUE(OpenMemory(memoryThenFile));
  ASSERT_TRUE(OpenFile(memoryThenFile, second));
  WriteAll(memoryThenFile, image);
  bool isNil = false;
  Finish(memoryThenFile, nullptr, &isNil);
  EXPECT_TRUE(isNil) << "the buffer went with the first destination";
  CloseDestination(memoryThenFile);
  EXPECT_EQ(pngtest::DecodePngFile(second).rows, image.rows);

  // A failed second open leaves no destination, and the first file closed.
  REALobject failedSecond = NewWriter();
  ASSERT_TRUE(OpenFile(failedSecond, first));
  EXPECT_FALSE(OpenFile(failedSecond, dir.Path() + "/missing/x.png"));
  EXPECT_EQ(OpenDescriptorsOf(first), 0);
  SetSize(failedSecond, image);
  ASSERT_TRUE(SetHeader(failedSecond));
  EXPECT_FALSE(WriteInfo(failedSecond));
  EXPECT_EQ(EventTexts(failedSecond), std::vector<std::string>{"Error: No write destination is open"});
}

// A file whose bytes cannot be stored: WriteEnd reports it instead of
// leaving a truncated file behind a true result.
TEST_P(WriterDestinationEvents, FullDiskFailsWriteEnd) {
  struct stat info;
  if (stat("/dev/full", &info) != 0) GTEST_SKIP() << "/dev/full is absent";
  REALobject w = NewWriter();
  Image image = Pattern(2, 3, 2);
  ASSERT_TRUE(OpenFile(w, "/dev/full"));
  SetSize(w, image);
  ASSERT_TRUE(SetRows(w, image.rows));
  ASSERT_TRUE(SetHeader(w));
  ASSERT_TRUE(WriteInfo(w));
  ASSERT_TRUE(WriteRows(w));
  EXPECT_FALSE(WriteEnd(w));
  EXPECT_EQ(EventTexts(w), std::vector<std::string>{"Error: Write Error"});
}

INSTANTIATE_BOTH_ATTACHMENTS(WriterDestinationEvents);

// The destructor closes an open file and keeps what was written.
TEST_F(DestinationTest, DestructionClosesTheFile) {
  TempDir dir;
  std::string path = dir.File("dropped.png");
  Image image = Pattern(2, 3, 2);
  {
    REALobject w = host().NewObject(kClass);
    ASSERT_TRUE(OpenFile(w, path));
    WriteAll(w, image);
    host().Release(w);
  }
  EXPECT_EQ(OpenDescriptorsOf(path), 0);
  EXPECT_EQ(pngtest::DecodePngFile(path).rows, image.rows);
}

}  // namespace
}  // namespace writertest
