// pngzux decode and encode in batch mode: many files on several host
// threads in one process, each written as the single-file command writes
// it; a failed file is reported and the others are still written.
#include <cstdio>
#include <string>
#include <vector>

#include "plugin_test.h"
#include "tool_support.h"

namespace {

// PngSuite files of every colour type, depth and interlacing, and one
// that libpng refuses.
const char* const kSuiteFiles[] = {"basn0g01", "basn2c16", "basi3p04", "basn4a08", "basi6a16",
                                   "tbrn2c08", "s37i3p04", "z09n2c08", "xcrn0g04", "g10n3p04"};
// This name must stay one of the entries in kSuiteFiles, because the tests find the file that has
// to fail by comparing each name with it.
const char kBroken[] = "xcrn0g04";

// The options stand before the files, and a test may still append more options behind the files,
// as the encode test does with --level.
std::vector<std::string> BatchArgs(const char* command, int jobs, const std::string& dir,
                                   const std::vector<std::string>& inputs) {
  std::vector<std::string> args = {command, "--jobs", std::to_string(jobs), "--out-dir", dir};
  args.insert(args.end(), inputs.begin(), inputs.end());
  return args;
}

// Each batch output is compared byte for byte with what a separate single-file run writes, once
// with one job and once with four.
TEST_F(ToolTest, BatchDecodeWritesWhatEachSingleDecodeWrites) {
  PNGSUITE_DIR(suite);
  std::vector<std::string> inputs;
  for (const char* name : kSuiteFiles) inputs.push_back(suite + "/png/" + name + ".png");
  for (int jobs : {1, 4}) {
    SCOPED_TRACE(std::to_string(jobs) + " jobs");
    // The checks below put file names directly behind dir, so it has to end in a separator.
    const std::string dir = Path("");
    ToolRun run = Run(BatchArgs("decode", jobs, dir, inputs));
    // One file fails: the status says so, and the rest are written.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(std::string(kBroken) + ".png: "), std::string::npos) << run.err;
    // The 10 is the number of entries in kSuiteFiles, so a name added there changes this text as
    // well.
    EXPECT_NE(run.err.find("1 of 10 files failed"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\r'), std::string::npos) << "a progress line on a pipe";
    for (const char* name : kSuiteFiles) {
      SCOPED_TRACE(name);
      // The prefix keeps the single-file result apart from the batch result of the same name.
      const std::string single = Path(std::string("single-") + name + ".pam");
      ToolRun one = Run({"decode", suite + "/png/" + name + ".png", single});
      if (std::string(name) == kBroken) {
        EXPECT_EQ(one.status, 1);
        EXPECT_FALSE(FileExists(dir + name + ".pam"));
        continue;
      }
      ASSERT_TOOL_OK(one);
      EXPECT_EQ(ReadBytes(dir + name + ".pam"), ReadBytes(single));
      // Removing the batch output makes the pass with four jobs write its own files; otherwise it
      // could pass on those left by the first.
      std::remove((dir + name + ".pam").c_str());
    }
  }
}

TEST_F(ToolTest, BatchEncodeWritesWhatEachSingleEncodeWrites) {
  PNGSUITE_DIR(suite);
  std::vector<std::string> pams;
  for (const char* name : kSuiteFiles) {
    if (std::string(name) == kBroken) continue;
    pams.push_back(Path(std::string(name) + ".pam"));
    ASSERT_TOOL_OK(Run({"decode", suite + "/png/" + name + ".png", pams.back()}));
  }
  // The nine readable files are now PAMs, and all of them go to the encoder in one run.
  const std::string dir = Path("");
  std::vector<std::string> args = BatchArgs("encode", 3, dir, pams);
  // The single runs below use the same level, since another level could give other bytes for the
  // same image.
  args.insert(args.end(), {"--level", "6"});
  ToolRun run = Run(args);
  ASSERT_TOOL_OK(run);
  for (const std::string& pam : pams) {
    // Takes the file name without directory and extension: for /t/basn0g01.pam the length is 15 -
    // 2 - 5 = 8, which leaves basn0g01. The 5 covers the four characters of .pam and the step past
    // the slash.
    const std::string name = pam.substr(pam.find_last_of('/') + 1, pam.size() - pam.find_last_of('/') - 5);
    SCOPED_TRACE(name);
    const std::string single = Path("single-" + name + ".png");
    ASSERT_TOOL_OK(Run({"encode", pam, single, "--level", "6"}));
    EXPECT_EQ(ReadBytes(dir + name + ".png"), ReadBytes(single));
  }
}

// Mistakes in the arguments exit with 2, unlike a file that fails, which exits with 1. In the last
// case both inputs would become the same a.png in the output directory.
TEST_F(ToolTest, BatchUsageErrors) {
  const std::string dir = Path("");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"decode", "--jobs", "2", "a.png", "b.png"}, "--jobs needs --out-dir"},
      {{"decode", "--out-dir", dir}, "expected file arguments, got none"},
      {{"decode", "--jobs", "0", "--out-dir", dir, "a.png"}, "--jobs"},
      {{"encode", "--out-dir", dir, "x/a.pam", "y/a.pam"}, "two inputs would be written to"},
  };
  for (const Case& c : cases) {
    // The trace reads args[1], so each case needs at least two arguments.
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    ToolRun run = Run(c.args);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

}  // namespace
