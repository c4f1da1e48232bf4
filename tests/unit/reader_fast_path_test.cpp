// Which path a PNGReader's read takes: the fast decode path on the calling
// thread or a second one as Threads asks, plain libpng for AllowDamaged and
// for PNGZUX_DECODE=plain, and plain libpng from the start again once the
// fast path falls back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "decode_switch.h"
#include "host/entry_points.h"
#include "host/services.h"
#include "platform/cpu_count.h"
#include "png_encode.h"
#include "reader/fast_decode.h"
#include "reader/reader.h"
#include "standin.h"

namespace {

// 200 x 200 RGB: 120 KiB of image data, below the 128 KiB from which Threads
// 0 takes a second thread.
std::string Png(bool damaged) {
  pngtest::EncodeOptions o;
  o.width = 200;
  o.height = 200;
  o.idatSize = 8192;
  std::vector<std::vector<uint8_t>> rows;
  for (uint32_t y = 0; y < o.height; ++y) {
    std::vector<uint8_t> row(600);
    for (size_t x = 0; x < row.size(); ++x) row[x] = static_cast<uint8_t>(x * y + (x >> 3));
    rows.push_back(row);
  }
  std::string png = pngtest::EncodePNG(o, rows);
  if (damaged) {
    int seen = 0;
    for (const pngtest::Chunk& c : pngtest::Chunks(png)) {
      if (c.type == "IDAT" && ++seen == 3) png[c.offset + 8 + c.length] ^= 1;
    }
  }
  return png;
}

struct Case {
  const char* name;
  RBInteger threads;
  bool allowDamaged, plainAsked, damaged;
  bool fast;             // the fast path is attached after ApplyOptions
  FastDecodePath taken;  // how its image data went, once every row is read
  bool readAgain;
};

const Case kCases[] = {
    {"Automatic", 0, false, false, false, true, FastDecodePath::kInline, false},
    {"CallingThread", 1, false, false, false, true, FastDecodePath::kInline, false},
    {"SecondThread", 2, false, false, false, true, FastDecodePath::kThreaded, false},
    {"Negative", -3, false, false, false, true, FastDecodePath::kInline, false},
    {"AllowDamaged", 2, true, false, false, false, FastDecodePath::kNotYet, false},
    {"PlainAsked", 2, false, true, false, false, FastDecodePath::kNotYet, false},
    {"Damaged", 2, false, false, true, true, FastDecodePath::kNotYet, true},
};

class ReaderFastPathTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    host_ = std::make_unique<standin::Host>();
    gResolver = standin::Host::Resolver();
  }
  void TearDown() override {
    AskForPlainDecode(false);
    for (const std::string& problem : host_->Finish()) ADD_FAILURE() << "host: " << problem;
    host_.reset();
    gResolver = nullptr;
  }
  std::unique_ptr<standin::Host> host_;
};

TEST_P(ReaderFastPathTest, TakesThePathAsked) {
  const Case& c = GetParam();
  AskForPlainDecode(c.plainAsked);
  PNGReader r;
  ASSERT_TRUE(Init(r, nullptr, nullptr));
  r.Threads = c.threads;
  r.AllowDamaged = c.allowDamaged;
  REALstring data = host_->NewString(Png(c.damaged), kEncodingNone);
  ASSERT_TRUE(OpenReadString(r, data));
  ASSERT_TRUE(ApplyOptions(r, 0.0, -1.0));
  EXPECT_EQ(r.Fast != nullptr, c.fast);
  REALmemoryBlock row = host_->NewMemoryBlock(800);
  bool read = true;
  for (int y = 0; read && y < 200; ++y) read = ReadRow(r, row);
  EXPECT_EQ(read, !c.damaged);
  if (c.damaged) {
    // libpng's own error, from plain libpng: the component is gone.
    EXPECT_EQ(r.Fast, nullptr);
  } else {
    // A second thread only where the process has a CPU to spare for it.
    const bool spare = UsableCpuCount() >= 2;
    EXPECT_EQ(FastDecodePathTaken(r.Fast),
              c.taken == FastDecodePath::kThreaded && !spare ? FastDecodePath::kInline : c.taken);
    EXPECT_TRUE(Ended(r));
  }
  EXPECT_EQ(r.ReadAgain, c.readAgain);
  Finish(r);
  host_->Release(row);
  host_->Release(data);
}

INSTANTIATE_TEST_SUITE_P(Ways, ReaderFastPathTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

}  // namespace
