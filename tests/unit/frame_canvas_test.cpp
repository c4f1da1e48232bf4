// The animation canvas against a reference written here from the PNG
// standard's text: a whole-canvas simulation that keeps a full copy for
// "previous", composites "over" with exact fractions, and is compared with
// the canvas after every frame, on random frames and on the APNG fixtures
// as libpng reads them; "over" itself against the standard's floating-point
// formula.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "apng_decode.h"
#include "apng_fixture.h"
#include "apng_reference.h"
#include "reader/frame_canvas.h"

namespace {

struct Frame {
  FrameControl control;
  std::vector<uint32_t> samples;  // width * height * 4, RGBA
};

pngtest::ReferenceRegion Region(const FrameControl& f) {
  return pngtest::ReferenceRegion{f.width, f.height, f.xOffset, f.yOffset, f.disposeOp, f.blendOp};
}

std::vector<uint8_t> RowBytes(const Frame& frame, uint32_t y, unsigned bytes) {
  std::vector<uint8_t> row;
  for (uint32_t i = 0; i < frame.control.width * 4; ++i) {
    uint32_t v = frame.samples[size_t(y) * frame.control.width * 4 + i];
    if (bytes == 2) row.push_back(uint8_t(v >> 8));
    row.push_back(uint8_t(v));
  }
  return row;
}

std::vector<uint32_t> CanvasSamples(const FrameCanvas& canvas) {
  std::vector<uint32_t> samples;
  for (uint32_t y = 0; y < canvas.Height; ++y) {
    const uint8_t* row = CanvasRow(canvas, y);
    for (uint32_t i = 0; i < canvas.Width * 4; ++i)
      samples.push_back(canvas.SampleBytes == 1 ? row[i] : uint32_t(row[2 * i]) << 8 | row[2 * i + 1]);
  }
  return samples;
}

void Draw(FrameCanvas& canvas, const Frame& frame, bool first, unsigned bytes) {
  ASSERT_EQ(BeginFrame(canvas, frame.control, first, false), nullptr);
  for (uint32_t y = 0; y < frame.control.height; ++y)
    ASSERT_TRUE(BlendFrameRow(canvas, y, RowBytes(frame, y, bytes).data()));
}

// A frame of random pixels whose alphas are often 0 or opaque, as real
// animations' are.
Frame RandomFrame(std::mt19937& random, uint32_t width, uint32_t height, uint32_t x, uint32_t y,
                  uint8_t dispose, uint8_t blend, uint32_t max) {
  Frame frame;
  frame.control = FrameControl{width, height, x, y, 1, 10, dispose, blend};
  std::uniform_int_distribution<uint32_t> sample(0, max), kind(0, 3);
  for (uint32_t i = 0; i < width * height; ++i) {
    for (int c = 0; c < 3; ++c) frame.samples.push_back(sample(random));
    uint32_t k = kind(random);
    frame.samples.push_back(k == 0 ? 0 : k == 1 ? max : sample(random));
  }
  return frame;
}

struct Sequence {
  const char* name;
  // dispose, blend of each frame; frames after the first go at random offsets
  std::vector<std::pair<uint8_t, uint8_t>> ops;
};

class FrameCanvasSequences : public ::testing::TestWithParam<unsigned> {};

// Every dispose op after every blend op, frames overlapping at offsets, and
// "previous" as the first frame; after each frame the canvas is the
// reference's.
TEST_P(FrameCanvasSequences, MatchTheReferenceAfterEveryFrame) {
  const unsigned bytes = GetParam();
  const uint32_t max = bytes == 1 ? 0xFF : 0xFFFF;
  const Sequence sequences[] = {
      {"each dispose after source", {{0, 0}, {1, 0}, {2, 0}, {0, 0}, {2, 1}, {1, 1}}},
      {"each dispose after over", {{0, 1}, {2, 1}, {1, 1}, {0, 1}, {0, 1}}},
      {"previous first, then over", {{2, 0}, {0, 1}, {2, 1}, {2, 1}, {0, 1}}},
      {"previous twice over background", {{1, 1}, {2, 1}, {2, 0}, {1, 0}, {0, 1}}},
  };
  const uint32_t width = 9, height = 7;
  for (const Sequence& s : sequences) {
    SCOPED_TRACE(s.name);
    std::mt19937 random(1234);
    FrameCanvas canvas{};
    ASSERT_TRUE(InitFrameCanvas(canvas, width, height, bytes));
    pngtest::ReferenceAnimation reference(width, height, max);
    for (size_t i = 0; i < s.ops.size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i));
      std::uniform_int_distribution<uint32_t> w(1, width), h(1, height);
      uint32_t fw = i == 0 ? width : w(random), fh = i == 0 ? height : h(random);
      std::uniform_int_distribution<uint32_t> x(0, width - fw), y(0, height - fh);
      uint32_t fx = i == 0 ? 0 : x(random), fy = i == 0 ? 0 : y(random);
      Frame frame = RandomFrame(random, fw, fh, fx, fy, s.ops[i].first, s.ops[i].second, max);
      Draw(canvas, frame, i == 0, bytes);
      reference.Draw(Region(frame.control), frame.samples, i == 0);
      ASSERT_EQ(CanvasSamples(canvas), reference.buffer());
    }
    ReleaseFrameCanvas(canvas);
  }
}

INSTANTIATE_TEST_SUITE_P(SampleBytes, FrameCanvasSequences, ::testing::Values(1u, 2u));

// The standard's formula in floating point: the canvas's result is the
// nearest integer to it, the same one wherever the value is not a near-tie.
TEST(CompositeOver, IsTheNearestIntegerToTheStandardsFormula) {
  auto check = [](const uint32_t fg[4], const uint32_t bg[4], uint32_t max) {
    uint32_t got[4] = {bg[0], bg[1], bg[2], bg[3]};
    CompositeOver(fg, got, max);
    const double as = double(fg[3]) / max, ab = double(bg[3]) / max;
    if (fg[3] == 0) {
      for (int i = 0; i < 4; ++i) ASSERT_EQ(got[i], bg[i]);
      return;
    }
    const double ao = as + ab * (1 - as);
    double want[4];
    for (int i = 0; i < 3; ++i)
      want[i] = (double(fg[i]) / max * as + double(bg[i]) / max * ab * (1 - as)) / ao * max;
    want[3] = ao * max;
    for (int i = 0; i < 4; ++i) {
      ASSERT_LE(std::fabs(got[i] - want[i]), 0.5 + 1e-7)
          << "channel " << i << " fg " << fg[0] << "," << fg[3] << " bg " << bg[0] << "," << bg[3];
      if (std::fabs(want[i] - std::floor(want[i]) - 0.5) > 1e-7) {
        ASSERT_EQ(got[i], uint32_t(std::floor(want[i] + 0.5)));
      }
    }
  };
  // 8-bit: every foreground alpha against a spread of the rest.
  const uint32_t spread[] = {0, 1, 2, 63, 127, 128, 129, 200, 254, 255};
  for (uint32_t as = 0; as <= 255; ++as)
    for (uint32_t ab : spread)
      for (uint32_t cf : spread)
        for (uint32_t cb : spread) {
          const uint32_t fg[4] = {cf, 255 - cf, cb, as}, bg[4] = {cb, cf, 255 - cb, ab};
          check(fg, bg, 255);
        }
  // 16-bit: random samples, the products near their widest.
  std::mt19937 random(99);
  std::uniform_int_distribution<uint32_t> sample(0, 0xFFFF);
  for (int i = 0; i < 200000; ++i) {
    const uint32_t fg[4] = {sample(random), sample(random), sample(random), sample(random)};
    const uint32_t bg[4] = {sample(random), sample(random), sample(random), sample(random)};
    check(fg, bg, 0xFFFF);
  }
}

// Worked by hand: half red over opaque blue, and over half blue.
TEST(CompositeOver, HandWorkedPixels) {
  const uint32_t red[4] = {255, 0, 0, 128};
  uint32_t opaqueBlue[4] = {0, 0, 255, 255};
  CompositeOver(red, opaqueBlue, 255);
  EXPECT_EQ(std::vector<uint32_t>(opaqueBlue, opaqueBlue + 4), (std::vector<uint32_t>{128, 0, 127, 255}));
  // alpha 128 + 128 (127/255) = 191.75; red 255 x 128 x 255 / 48896 = 170.2;
  // blue 255 x 128 x 127 / 48896 = 84.8.
  uint32_t halfBlue[4] = {0, 0, 255, 128};
  CompositeOver(red, halfBlue, 255);
  EXPECT_EQ(std::vector<uint32_t>(halfBlue, halfBlue + 4), (std::vector<uint32_t>{170, 0, 85, 192}));
}

TEST(FrameCanvas, StartsTransparentBlackAndRefusesBadSizes) {
  FrameCanvas canvas{};
  ASSERT_TRUE(InitFrameCanvas(canvas, 3, 2, 2));
  EXPECT_EQ(canvas.RowBytes, 3u * 8);
  for (uint32_t y = 0; y < 2; ++y)
    for (size_t i = 0; i < canvas.RowBytes; ++i) ASSERT_EQ(CanvasRow(canvas, y)[i], 0);
  EXPECT_EQ(CanvasRow(canvas, 2), nullptr);

  // Each refusal leaves an empty canvas, nothing held.
  struct Bad {
    uint32_t width, height;
    unsigned bytes;
  };
  for (const Bad& bad :
       {Bad{0, 1, 1}, Bad{1, 0, 1}, Bad{1, 1, 3}, Bad{0x80000000u, 1, 1}, Bad{0x7FFFFFFF, 1, 2}}) {
    EXPECT_FALSE(InitFrameCanvas(canvas, bad.width, bad.height, bad.bytes)) << bad.width << "x" << bad.height;
    EXPECT_EQ(canvas.Pixels, nullptr);
    EXPECT_EQ(CanvasRow(canvas, 0), nullptr);
  }
  ReleaseFrameCanvas(canvas);
}

// A frame that does not fit is refused before anything happens: the frame
// before it is not disposed of, and rows go nowhere.
TEST(FrameCanvas, RefusedFrameChangesNothing) {
  FrameCanvas canvas{};
  ASSERT_TRUE(InitFrameCanvas(canvas, 4, 4, 1));
  const FrameControl whole{4, 4, 0, 0, 0, 0, uint8_t(DisposeOp::kBackground), uint8_t(BlendOp::kSource)};
  ASSERT_EQ(BeginFrame(canvas, whole, true, true), nullptr);
  const uint8_t opaque[16] = {1, 2, 3, 255, 1, 2, 3, 255, 1, 2, 3, 255, 1, 2, 3, 255};
  for (uint32_t y = 0; y < 4; ++y) ASSERT_TRUE(BlendFrameRow(canvas, y, opaque));
  EXPECT_FALSE(BlendFrameRow(canvas, 4, opaque));

  const FrameControl outside{2, 2, 3, 0, 0, 0, 0, 0};
  EXPECT_STREQ(BeginFrame(canvas, outside, false, false), "fcTL: frame lies outside the image");
  for (uint32_t y = 0; y < 4; ++y) EXPECT_EQ(memcmp(CanvasRow(canvas, y), opaque, 16), 0) << "row " << y;
  // The whole frame is still the current one.
  EXPECT_TRUE(BlendFrameRow(canvas, 3, opaque));
  ReleaseFrameCanvas(canvas);

  FrameCanvas none{};
  EXPECT_NE(BeginFrame(none, whole, true, true), nullptr);
  EXPECT_FALSE(BlendFrameRow(none, 0, opaque));
}

// The pieces as the reader will join them: libpng's APNG reading gives each
// frame's fcTL and rows, the canvas composites them; the reference works from
// what the fixture meant to write. The hidden default image is no frame.
TEST(FrameCanvas, FixturesReadByLibpngCompositeAsTheReference) {
  for (const pngtest::ApngFixture& fixture : pngtest::ApngFixtures()) {
    if (fixture.fault) continue;
    SCOPED_TRACE(fixture.name);
    const pngtest::ApngImage& image = fixture.image;
    const unsigned bytes = image.bitDepth == 16 ? 2 : 1;
    const uint32_t max = bytes == 1 ? 0xFF : 0xFFFF;
    pngtest::DecodedApng decoded = pngtest::DecodeApng(fixture.bytes);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    FrameCanvas canvas{};
    ASSERT_TRUE(InitFrameCanvas(canvas, image.width, image.height, bytes));
    pngtest::ReferenceAnimation reference(image.width, image.height, max);
    const size_t hidden = decoded.firstFrameHidden ? 1 : 0;
    for (size_t i = 0; i + hidden < decoded.frames.size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i));
      const pngtest::DecodedFrame& read = decoded.frames[i + hidden];
      Frame frame;
      frame.control = FrameControl{read.width,          read.height,           read.x,       read.y,
                                   read.delayNumerator, read.delayDenominator, read.dispose, read.blend};
      frame.samples = pngtest::ApngRgbaSamples(image, read.pixels);
      ASSERT_EQ(BeginFrame(canvas, frame.control, i == 0, i == 0 && !hidden), nullptr);
      for (uint32_t y = 0; y < read.height; ++y)
        ASSERT_TRUE(BlendFrameRow(canvas, y, RowBytes(frame, y, bytes).data()));

      const pngtest::ApngFrame& meant = image.frames[i];
      Frame expected;
      expected.control =
          FrameControl{meant.width, meant.height, meant.x, meant.y, 0, 0, meant.dispose, meant.blend};
      expected.samples = pngtest::ApngRgbaSamples(image, meant.pixels);
      reference.Draw(Region(expected.control), expected.samples, i == 0);
      ASSERT_EQ(CanvasSamples(canvas), reference.buffer());
    }
    ReleaseFrameCanvas(canvas);
  }
}

}  // namespace
