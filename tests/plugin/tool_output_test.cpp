// What the tool does to its output path: a failed run leaves an existing
// file as it was and leaves nothing of its own behind; a path that is not a
// regular file is refused untouched; hostile inputs cost what they weigh.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "hostile_inputs.h"
#include "tool_support.h"

namespace {

constexpr long kMaxRssKiB = 256 * 1024;
// Processor time, not time on the clock: a busy machine must not fail it.
constexpr double kMaxCpuSeconds = 2.0;

class ToolOutputTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    if (IsSkipped()) return;
    Pam image;
    image.width = 3;
    image.height = 2;
    image.depth = 3;
    image.tupleType = "RGB";
    image.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    WriteBytes(Path("in.pam"), PamBytes(image));
  }

  // The names in the test's folder.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(Path("")), error))
      names.push_back(entry.path().filename().u8string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// encode fails after the output would have been opened (SetGamma refuses
// infinity, libpng refuses a profile that is no ICC profile): the file that
// was there is still there, byte for byte, and nothing else is.
TEST_F(ToolOutputTest, FailedRunKeepsTheExistingFile) {
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  WriteBytes(Path("bad.icc"), std::vector<uint8_t>(200, 7));
  const std::vector<std::vector<std::string>> runs = {
      {"encode", Path("in.pam"), Path("existing.png"), "--gamma", "inf"},
      {"encode", Path("in.pam"), Path("existing.png"), "--icc", "bad", Path("bad.icc")},
      {"decode", Path("in.pam"), Path("existing.png")},
  };
  for (const std::vector<std::string>& args : runs) {
    WriteBytes(Path("existing.png"), old);
    ToolRun run = Run(args);
    EXPECT_EQ(run.status, 1) << args[1] << " " << args.back() << "\n" << run.err;
    EXPECT_EQ(ReadBytes(Path("existing.png")), old) << args.back() << "\n" << run.err;
    EXPECT_EQ(Names(), (std::vector<std::string>{"bad.icc", "existing.png", "in.pam"})) << args.back();
  }
}

// A failed run on a path that did not exist leaves no file there.
TEST_F(ToolOutputTest, FailedRunMakesNoFile) {
  ToolRun run = Run({"encode", Path("in.pam"), Path("new.png"), "--gamma", "inf"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(Names(), std::vector<std::string>{"in.pam"});
}

// A pipe and a folder stand in for a device node: refused before any work,
// and still what they were afterwards.
#if !defined(_WIN32)
TEST_F(ToolOutputTest, PathsThatAreNotRegularFilesAreRefusedUntouched) {
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0700), 0);
  WriteBytes(Path("in.png"), {});
  for (const char* target : {"pipe", "folder"}) {
    const std::vector<std::vector<std::string>> runs = {
        {"encode", Path("in.pam"), Path(target)},
        {"encode", Path("in.pam"), Path(target), "--palette"},
        {"gradient", Path(target)},
        {"decode", Path("in.png"), Path(target)},
        {"uncgbi", Path("in.png"), Path(target)},
    };
    for (const std::vector<std::string>& args : runs) {
      ToolRun run = Run(args);
      EXPECT_EQ(run.status, 1) << args[0] << " " << target << "\n" << run.err;
      EXPECT_NE(run.err.find("not a regular file"), std::string::npos) << args[0] << " " << target << "\n"
                                                                       << run.err;
    }
  }
  struct stat info;
  ASSERT_EQ(stat(Path("pipe").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  ASSERT_EQ(stat(Path("folder").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(Names(), (std::vector<std::string>{"folder", "in.pam", "in.png", "pipe"}));
  rmdir(Path("folder").c_str());
}
#else
TEST_F(ToolOutputTest, PathsThatAreNotRegularFilesAreRefusedUntouched) {
  GTEST_SKIP() << "needs POSIX file-system features (a file-system user id, /dev/full, fifos, symbolic "
                  "links, mode bits)";
}
#endif

// A link is followed: the file it names is replaced, the link stays a link,
// and the replaced file keeps its permission bits.
#if !defined(_WIN32)
TEST_F(ToolOutputTest, WritesThroughALinkAndKeepsTheModeBits) {
  WriteBytes(Path("target.png"), {'o', 'l', 'd'});
  ASSERT_EQ(chmod(Path("target.png").c_str(), 0640), 0);
  ASSERT_EQ(symlink("target.png", Path("link.png").c_str()), 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"encode", Path("in.pam"), Path("link.png")},
        std::vector<std::string>{"encode", Path("in.pam"), Path("link.png"), "--palette"},
        std::vector<std::string>{"gradient", Path("link.png"), "--width", "4", "--height", "4"}}) {
    ToolRun run = Run(args);
    ASSERT_TOOL_OK(run);
    struct stat info;
    ASSERT_EQ(lstat(Path("link.png").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << args[0];
    ASSERT_EQ(stat(Path("target.png").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u) << args[0];
    EXPECT_EQ(PngChunks(ReadBytes(Path("target.png"))).back().type, "IEND") << args[0];
    EXPECT_EQ(Names(), (std::vector<std::string>{"in.pam", "link.png", "target.png"})) << args[0];
  }
}
#else
TEST_F(ToolOutputTest, WritesThroughALinkAndKeepsTheModeBits) {
  GTEST_SKIP() << "needs POSIX file-system features (a file-system user id, /dev/full, fifos, symbolic "
                  "links, mode bits)";
}
#endif

// Names outside the ANSI code page reach the files whole: Windows hands the
// tool its arguments as UTF-16, and every file it reads or writes is opened
// by that name.
TEST_F(ToolOutputTest, NamesOutsideTheCodePageReachTheirFiles) {
  const std::string name = "caf\xC3\xA9_\xE6\x97\xA5\xE6\x9C\xAC_\xF0\x9F\x98\x80";  // café_日本_😀
  WriteBytes(Path(name + ".pam"), ReadBytes(Path("in.pam")));
  ToolRun run = Run({"encode", Path(name + ".pam"), Path(name + ".png")});
  ASSERT_TOOL_OK(run);
  run = Run({"info", Path(name + ".png")});
  ASSERT_TOOL_OK(run);
  EXPECT_NE(run.out.find("width: 3\nheight: 2\n"), std::string::npos) << run.out;
  run = Run({"decode", Path(name + ".png"), Path(name + ".out.pam")});
  ASSERT_TOOL_OK(run);
  EXPECT_EQ(ParsePamBytes(ReadBytes(Path(name + ".out.pam"))).pixels,
            ToRgbAlpha(ParsePamBytes(ReadBytes(Path("in.pam")))).pixels);
  EXPECT_EQ(Names(), (std::vector<std::string>{name + ".out.pam", name + ".pam", name + ".png", "in.pam"}));
}

// Two runs that save one path over and over at the same time: every save
// succeeds (on Windows a rename over a file the other run is replacing
// waits for it), the path holds a whole PNG, and nothing else is left.
TEST_F(ToolOutputTest, TwoRunsSavingOnePathBothSucceed) {
  constexpr int kSaves = 20;
  std::vector<ToolRun> runs(2 * kSaves);
  auto saves = [&](int first) {
    for (int i = first; i < first + kSaves; ++i)
      runs[i] = Run({"gradient", Path("same.png"), "--width", "300"});
  };
  std::thread other(saves, kSaves);
  saves(0);
  other.join();
  for (const ToolRun& run : runs) EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(PngChunks(ReadBytes(Path("same.png"))).empty());
  EXPECT_EQ(PngChunks(ReadBytes(Path("same.png"))).back().type, "IEND");
  EXPECT_EQ(Names(), (std::vector<std::string>{"in.pam", "same.png"}));
}

// The red team's cases through the tool: refused, within loose bounds.
TEST_F(ToolOutputTest, HostileInputsCostWhatTheyWeigh) {
  struct Case {
    std::string what, command, data;
  };
  std::vector<Case> cases;
  for (const char* type : {"tEXt", "zTXt", "iTXt", "pCAL", "sCAL", "sPLT", "iCCP"})
    cases.push_back({type, "decode", hostile::HugeChunkPng(type)});
  cases.push_back({"10 MB after a 1 x 1 image", "decode", hostile::ExtraImageDataPng(10 << 20)});
  cases.push_back({"8 MB CgBI bomb", "uncgbi", hostile::CgbiBomb(8 << 20)});
  for (const Case& c : cases) {
    WriteBytes(Path("hostile.png"), std::vector<uint8_t>(c.data.begin(), c.data.end()));
    ToolRun run = RunMeasured({c.command, Path("hostile.png"), Path("out")});
    EXPECT_EQ(run.status, 1) << c.what << "\n" << run.err;
    EXPECT_LT(run.maxRssKiB, kMaxRssKiB) << c.what;
    if (run.maxRssKiB < 0) std::printf("peak memory not measured: the helper is not built\n");
    EXPECT_LT(run.cpuSeconds, kMaxCpuSeconds) << c.what;
    EXPECT_FALSE(FileExists(Path("out"))) << c.what;
  }
}

}  // namespace
