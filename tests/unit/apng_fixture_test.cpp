// The hand-written APNG fixtures against libpng's APNG reading: the valid
// ones read back frame for frame, fields and pixels; each damaged one is
// refused (or, for a frame count that promises too much, ends in an error)
// with libpng's text.
#include <gtest/gtest.h>

#include <string>

#include "apng_decode.h"
#include "apng_fixture.h"

namespace {

using pngtest::ApngFixture;
using pngtest::DecodedApng;

TEST(ApngFixtures, ValidOnesReadBackFrameForFrame) {
  size_t valid = 0;
  for (const ApngFixture& fixture : pngtest::ApngFixtures()) {
    if (fixture.fault) continue;
    ++valid;
    SCOPED_TRACE(fixture.name);
    const pngtest::ApngImage& image = fixture.image;
    DecodedApng got = pngtest::DecodeApng(fixture.bytes);
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_TRUE(got.warnings.empty()) << got.warnings.front();
    EXPECT_TRUE(got.animated);
    EXPECT_EQ(got.plays, image.plays);
    EXPECT_EQ(got.firstFrameHidden, image.hiddenDefault);
    // libpng counts a hidden default image as one frame more.
    const size_t hidden = image.hiddenDefault ? 1 : 0;
    ASSERT_EQ(got.frameCount, image.frames.size() + hidden);
    ASSERT_EQ(got.frames.size(), got.frameCount);
    if (hidden) {
      EXPECT_EQ(got.frames[0].pixels, image.defaultPixels);
    }
    for (size_t i = 0; i < image.frames.size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i));
      const pngtest::ApngFrame& want = image.frames[i];
      const pngtest::DecodedFrame& f = got.frames[i + hidden];
      EXPECT_EQ(f.width, want.width);
      EXPECT_EQ(f.height, want.height);
      EXPECT_EQ(f.x, want.x);
      EXPECT_EQ(f.y, want.y);
      EXPECT_EQ(f.delayNumerator, want.delayNumerator);
      EXPECT_EQ(f.delayDenominator, want.delayDenominator);
      EXPECT_EQ(f.dispose, want.dispose);
      EXPECT_EQ(f.blend, want.blend);
      EXPECT_EQ(f.pixels, want.pixels);
    }
  }
  EXPECT_GE(valid, 5u);
}

TEST(ApngFixtures, DamagedOnesFailInLibpng) {
  struct Case {
    const char* fixture;
    const char* error;  // part of libpng's text
  };
  const Case cases[] = {
      {"sequence-number-skipped", "out-of-order sequence number"},
      {"frame-outside-canvas", "dimensions of a frame are greater than"},
      // libpng does not count frames: it reads past IEND for the one promised.
      {"frame-count-mismatch", "read past the end of the data"},
      {"missing-fcTL", "out of place fdAT"},
  };
  size_t damaged = 0;
  for (const ApngFixture& fixture : pngtest::ApngFixtures()) damaged += fixture.fault != nullptr;
  EXPECT_EQ(damaged, sizeof cases / sizeof cases[0]) << "every damaged fixture has a case here";
  for (const Case& c : cases) {
    const ApngFixture& fixture = pngtest::ApngFixtureNamed(c.fixture);
    ASSERT_NE(fixture.fault, nullptr) << c.fixture;
    DecodedApng got = pngtest::DecodeApng(fixture.bytes);
    EXPECT_FALSE(got.ok) << c.fixture;
    EXPECT_NE(got.error.find(c.error), std::string::npos) << c.fixture << ": " << got.error;
  }
}

}  // namespace
