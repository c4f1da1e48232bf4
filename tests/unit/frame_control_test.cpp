// The checks on acTL and fcTL fields, the dispose op a viewer applies, and
// delays both ways (a denominator of 0 meaning hundredths).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "png/frame_control.h"

namespace {

// Feeds hand-picked field values to the frame and animation checks, the dispose op lookup and the
// two delay conversions, and compares what comes back. The checks answer with null for accepted or
// with a message, and the tests pin its exact text, so rewording a message means changing it here
// too. The delay tests run in opposite directions: numerator and denominator to seconds, then
// seconds to the nearest 16-bit fraction.
constexpr double kPi = 3.14159265358979323846;

struct FrameCase {
  const char* name;
  FrameControl frame;
  // True when the frame is also the default image, which must then cover the whole canvas: 9 x 8
  // on the 10 x 8 canvas is refused.
  bool defaultImage;
  const char* error;  // null: accepted
};

TEST(FrameControl, ChecksRegionOpsAndTheDefaultImage) {
  // On a 10 x 8 canvas.
  const FrameCase cases[] = {
      {"whole canvas", {10, 8, 0, 0, 1, 10, 0, 0}, true, nullptr},
      {"touches the right and bottom edges", {3, 2, 7, 6, 0, 0, 2, 1}, false, nullptr},
      {"one past the right edge", {3, 2, 8, 0, 0, 0, 0, 0}, false, "fcTL: frame lies outside the image"},
      {"one past the bottom edge", {3, 2, 0, 7, 0, 0, 0, 0}, false, "fcTL: frame lies outside the image"},
      {"offset that would wrap 32 bits",
       {10, 8, 0x7FFFFFFF, 0, 0, 0, 0, 0},
       false,
       "fcTL: frame lies outside the image"},
      {"width 0", {0, 8, 0, 0, 0, 0, 0, 0}, false, "fcTL: frame width or height is 0"},
      {"height 0", {10, 0, 0, 0, 0, 0, 0, 0}, false, "fcTL: frame width or height is 0"},
      {"width past PNG's integers",
       {0x80000000u, 1, 0, 0, 0, 0, 0, 0},
       false,
       "fcTL: frame region above 2^31 - 1"},
      {"offset past PNG's integers",
       {1, 1, 0, 0xFFFFFFFFu, 0, 0, 0, 0},
       false,
       "fcTL: frame region above 2^31 - 1"},
      {"dispose op 3", {1, 1, 0, 0, 0, 0, 3, 0}, false, "fcTL: unknown dispose op"},
      {"blend op 2", {1, 1, 0, 0, 0, 0, 0, 2}, false, "fcTL: unknown blend op"},
      {"default image smaller than the canvas",
       {9, 8, 0, 0, 0, 0, 0, 0},
       true,
       "fcTL: the default image's frame is not the whole image"},
      {"default image at an offset", {10, 8, 0, 0, 0, 0, 0, 0}, false, nullptr},
  };
  for (const FrameCase& c : cases) {
    // The 2^31 - 1 limit has to be tested before the canvas: a width of 0x80000000 also lies
    // outside the 10 x 8 image, yet the message expected is the one about the limit.
    const char* got = CheckFrameControl(c.frame, 10, 8, c.defaultImage);
    // A std::string cannot be built from a null pointer, so null becomes a word on both sides.
    EXPECT_EQ(std::string(got ? got : "accepted"), std::string(c.error ? c.error : "accepted")) << c.name;
  }
  // On an 11 x 8 canvas this frame ends at 1 + 10 = 11, so it lies inside the image and only the
  // default image rule can refuse it.
  FrameControl shifted{10, 8, 1, 0, 0, 0, 0, 0};
  EXPECT_STREQ(CheckFrameControl(shifted, 11, 8, true),
               "fcTL: the default image's frame is not the whole image");
}

TEST(FrameControl, ChecksAnimationCounts) {
  // A play count of 0 is valid, and in APNG means looping without end; a frame count of 0 is not.
  EXPECT_EQ(CheckAnimationControl({1, 0}), nullptr);
  EXPECT_EQ(CheckAnimationControl({0x7FFFFFFF, 0x7FFFFFFF}), nullptr);
  EXPECT_STREQ(CheckAnimationControl({0, 0}), "acTL: the animation has no frames");
  EXPECT_STREQ(CheckAnimationControl({0x80000000u, 0}), "acTL: frame count above 2^31 - 1");
  EXPECT_STREQ(CheckAnimationControl({1, 0x80000000u}), "acTL: play count above 2^31 - 1");
}

TEST(FrameControl, FirstFrameDisposedToPreviousClearsInstead) {
  FrameControl previous{1, 1, 0, 0, 0, 0, uint8_t(DisposeOp::kPrevious), 0};
  // Nothing was drawn before the first frame, so there is no earlier canvas to restore and the op
  // becomes a clear.
  EXPECT_EQ(EffectiveDisposeOp(previous, true), DisposeOp::kBackground);
  EXPECT_EQ(EffectiveDisposeOp(previous, false), DisposeOp::kPrevious);
  FrameControl none{1, 1, 0, 0, 0, 0, uint8_t(DisposeOp::kNone), 0};
  EXPECT_EQ(EffectiveDisposeOp(none, true), DisposeOp::kNone);
}

TEST(FrameDelay, DenominatorZeroMeansHundredths) {
  struct Case {
    uint16_t numerator, denominator;
    double seconds;
  };
  for (const Case& c : {Case{1, 10, 0.1}, Case{7, 0, 0.07}, Case{0, 0, 0.0}, Case{0, 5, 0.0},
                        Case{65535, 1, 65535.0}, Case{1, 65535, 1.0 / 65535}, Case{250, 0, 2.5}}) {
    FrameControl frame{1, 1, 0, 0, c.numerator, c.denominator, 0, 0};
    EXPECT_DOUBLE_EQ(DelaySeconds(frame), c.seconds) << c.numerator << "/" << c.denominator;
    // Callers may divide by this denominator: 7/0 has to come back with a real one, worth 0.07 s.
    EXPECT_NE(DelayOf(frame).denominator, 0u);
  }
}

TEST(FrameDelay, SecondsBecomeTheNearestFractionInLowestTerms) {
  struct Case {
    double seconds;
    uint16_t numerator, denominator;
  };
  for (const Case& c :
       {Case{0.0, 0, 1}, Case{0.1, 1, 10}, Case{1.0 / 30, 1, 30}, Case{0.04, 1, 25}, Case{2.5, 5, 2},
        Case{65535.0, 65535, 1}, Case{1e-9, 0, 1}, Case{1.0 / 65535, 1, 65535}}) {
    // No case expects 9, so a call that returned true without writing its outputs would be
    // noticed.
    uint16_t n = 9, d = 9;
    ASSERT_TRUE(DelayFraction(c.seconds, &n, &d)) << c.seconds;
    EXPECT_EQ(n, c.numerator) << c.seconds;
    EXPECT_EQ(d, c.denominator) << c.seconds;
  }
  // Any fraction that fits comes back with the same value.
  for (uint32_t d = 1; d <= 400; d += 3)
    for (uint32_t n : {1u, 2u, 3u, 17u, 100u, 999u}) {
      uint16_t gn = 0, gd = 0;
      ASSERT_TRUE(DelayFraction(double(n) / d, &gn, &gd));
      // Cross-multiplying compares the values exactly, without rounding: 2/4 may come back as 1/2,
      // since 1 * 4 == 2 * 2.
      EXPECT_EQ(uint64_t(gn) * d, uint64_t(n) * gd) << n << "/" << d;
    }
  // An irrational delay: at least as near as the best-known small fraction.
  uint16_t n = 0, d = 0;
  ASSERT_TRUE(DelayFraction(kPi, &n, &d));
  EXPECT_LE(std::fabs(double(n) / d - kPi), std::fabs(355.0 / 113 - kPi));
  // The largest fraction is 65535/1, so 65535.5 is out of reach. NaN fails every ordered
  // comparison, so a test for "below 0 or above the limit" alone would let it through.
  for (double bad : {-0.001, 65535.5, std::numeric_limits<double>::infinity(), std::nan("")})
    EXPECT_FALSE(DelayFraction(bad, &n, &d)) << bad;
}

}  // namespace
