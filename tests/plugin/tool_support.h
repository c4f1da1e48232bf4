// Running the built pngzux tool from tests, and the small PNG and PAM
// helpers its tests need.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "png_chunks.h"

struct ToolRun {
  int status = -1;  // exit status; -1 when the tool did not exit normally
  std::string out, err;
  long maxRssKiB = -1;    // the run's peak resident memory (RunMeasured)
  double cpuSeconds = 0;  // the processor time the run used
  // When the program could not be started: the call that failed, its error
  // and the path it was given.
  std::string startError;
};

// Each test gets a fresh directory; the tool runs with its output captured.
class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  ToolRun Run(const std::vector<std::string>& args);
  // Run, with maxRssKiB measured (left -1 when the measuring helper is not
  // built).
  ToolRun RunMeasured(const std::vector<std::string>& args);
  // A program found on PATH; false when it is not installed. Safe to call
  // from several threads at once.
  bool RunProgram(const std::vector<std::string>& argv, ToolRun& run);

 private:
  void RunFiles(std::string& out, std::string& err);

  std::string dir_, runs_;
  std::atomic<int> runCount_{0};
};

// Stops the test with a failure that shows the tool's output.
#define ASSERT_TOOL_OK(run) ASSERT_EQ((run).status, 0) << "stdout:\n" << (run).out << "stderr:\n" << (run).err

bool FileExists(const std::string& path);
std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteText(const std::string& path, const std::string& text);

// The chunks of a file the tool wrote (none when it does not start with the
// PNG signature), and PNG bytes made of chunks, CRCs computed.
using pngtest::Chunk;
std::vector<Chunk> PngChunks(const std::vector<uint8_t>& png);
std::vector<uint8_t> PngFromChunks(const std::vector<Chunk>& chunks);
uint32_t BigEndian32(const uint8_t* p);

struct Pam {
  int width = 0, height = 0, depth = 0;
  std::string tupleType;
  std::vector<uint8_t> pixels;
};
std::vector<uint8_t> PamBytes(const Pam& pam);
// Parses what the tool writes; depth 0 when it cannot.
Pam ParsePamBytes(const std::vector<uint8_t>& bytes);
// The image as the decoder delivers it: RGB_ALPHA, grey spread to RGB.
Pam ToRgbAlpha(const Pam& pam);
