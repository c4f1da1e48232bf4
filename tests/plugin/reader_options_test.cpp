// ApplyOptions: gamma choices, the header it stores, and the colour
// metadata it makes available; the order of calls it insists on.
#include <cmath>
#include <limits>

#include "icc_profile.h"
#include "reader_fixture.h"

using namespace readertest;

namespace {

// libpng's 8-bit gamma table entry for a correction exponent in its fixed
// point (1e-5 units).
uint8_t Corrected(int value, double exponentFixed) {
  // The ends stay fixed: 0 and 255 come back as they are for any exponent, so only 1 to 254 go
  // through the power.
  if (value <= 0 || value >= 255) return static_cast<uint8_t>(value);
  // The exponent is scaled back from 1e-5 units and the result rounded to the nearest integer.
  // With 122221, an exponent of 1.22221, a sample of 128 gives 255 * 0.4307 = 109.8, so 110.
  return static_cast<uint8_t>(std::floor(255 * std::pow(value / 255.0, exponentFixed * 1e-5) + 0.5));
}

// libpng's png_reciprocal2 over fixed-point gammas.
double Reciprocal2(double a, double b) { return std::floor(1e15 / a / b + 0.5); }

// One row of the table below: what the file holds, what ApplyOptions is given, and the correction
// expected from the two.
struct GammaCase {
  const char* name;
  bool hasGAMA;
  double fileGamma;
  // The arguments of ApplyOptions. The cases expect gamma 0 to use the file's own value and a
  // negative or NaN gamma to switch correction off; a screenGamma that is zero, negative or NaN
  // counts as 1.8.
  double gamma, screenGamma;
  double exponent;  // fixed point; 0: samples unchanged
};

// NaN compares false with everything, so it can slip through a plain range test; it gets cases of
// its own for both arguments.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// File gamma 1/2.2 on a 1.8 screen: 45455 and 180000 in libpng's fixed point.
const double kFor18Screen = Reciprocal2(45455, 180000);

// A given gamma is the reciprocal of what a gAMA chunk stores: 2.2 overrides the file's 1.0 and
// must give the same exponent as a stored 1/2.2. The last row has no gAMA at all: 1e15 / 100000 /
// 220000 rounds to 45455, which brightens the samples.
const GammaCase kGammaCases[] = {
    {"FileGammaOnDefaultScreen", true, 1 / 2.2, 0.0, -1.0, kFor18Screen},
    {"ScreenGammaZeroIsDefault", true, 1 / 2.2, 0.0, 0.0, kFor18Screen},
    {"ScreenGammaNaNIsDefault", true, 1 / 2.2, 0.0, kNaN, kFor18Screen},
    {"NegativeGammaLeavesSamples", true, 1 / 2.2, -1.0, -1.0, 0},
    {"NaNGammaLeavesSamples", true, 1 / 2.2, kNaN, -1.0, 0},
    {"NoFileGammaLeavesSamples", false, 0, 0.0, -1.0, 0},
    {"GivenGammaOverridesTheFile", true, 1.0, 2.2, -1.0, kFor18Screen},
    {"GivenGammaOnGivenScreen", false, 0, 1.0, 2.2, Reciprocal2(100000, 220000)},
};

class ReaderGammaTest : public ReaderTest, public ::testing::WithParamInterface<GammaCase> {};

TEST_P(ReaderGammaTest, CorrectsAsAsked) {
  const GammaCase& c = GetParam();
  // 256 pixels in one row, so each 8-bit sample value occurs once in every channel and the whole
  // table is checked.
  pngtest::EncodeOptions o = Format(256, 1, 2, 8);
  o.hasGamma = c.hasGAMA;
  o.fileGamma = c.fileGamma;
  // Blue runs backwards, so a swap of red and blue in the row would show.
  std::string png = MakePNG(o, [](uint32_t x, uint32_t) {
    return std::vector<uint16_t>{static_cast<uint16_t>(x), static_cast<uint16_t>(x),
                                 static_cast<uint16_t>(255 - x)};
  });
  REALobject reader = Applied(png, c.gamma, c.screenGamma);
  // The file is RGB without alpha, yet a row takes four bytes per pixel; the fourth must come back
  // as 255.
  std::vector<uint8_t> row = ReadRowInto(reader, kReadRow, 256 * 4);
  ASSERT_EQ(row.size(), 256u * 4);
  for (int x = 0; x < 256; ++x) {
    uint8_t expected = c.exponent ? Corrected(x, c.exponent) : static_cast<uint8_t>(x);
    uint8_t expectedBlue = c.exponent ? Corrected(255 - x, c.exponent) : static_cast<uint8_t>(255 - x);
    ASSERT_EQ(row[4 * x], expected) << "x " << x;
    ASSERT_EQ(row[4 * x + 1], expected) << "x " << x;
    ASSERT_EQ(row[4 * x + 2], expectedBlue) << "x " << x;
    ASSERT_EQ(row[4 * x + 3], 255) << "x " << x;
  }
  // Correction, or leaving it out, must not raise an Error or a Warning.
  EXPECT_TRUE(host().Events(reader).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ReaderGammaTest, ::testing::ValuesIn(kGammaCases), CaseName());

TEST_F(ReaderTest, UnusableGammaIsLibpngsError) {
  REALobject reader = NewReader();
  ASSERT_TRUE(OpenData(reader, PatternPNG(3, 3, false)));
  EXPECT_FALSE(Apply(reader, 1e12, -1.0));
  EXPECT_EQ(Messages(reader, "Error").size(), 1u);
  EXPECT_EQ(host().GetInteger(reader, "Width"), 3);  // stored before the error
  EXPECT_FALSE(ReadPicture(reader));
  // 12 bytes is a full row of 3 pixels, so the empty result comes from the failed ApplyOptions and
  // not from a short block.
  EXPECT_TRUE(ReadRowInto(reader, kReadRow, 12).empty());
}

using ReaderOptionsEvents = BothAttachments<ReaderTest>;

TEST_P(ReaderOptionsEvents, ApplyOptionsNeedsAnOpenSource) {
  REALobject reader = NewReader();
  EXPECT_FALSE(Apply(reader));
  // Data refused on opening leaves the reader without a source, so the next Apply fails as the
  // first did, and neither raises an event.
  EXPECT_FALSE(OpenData(reader, "12345678"));
  EXPECT_FALSE(Apply(reader));
  EXPECT_TRUE(host().Events(reader).empty());
  // Once a source is there it works.
  ASSERT_TRUE(OpenData(reader, PatternPNG(2, 3, true)));
  EXPECT_TRUE(Apply(reader));
  EXPECT_EQ(host().GetInteger(reader, "Height"), 3);
}

INSTANTIATE_BOTH_ATTACHMENTS(ReaderOptionsEvents);

TEST_F(ReaderTest, ApplyOptionsRunsOnce) {
  // A second call returns false and changes nothing: the size, the row length of 4 * 4 bytes and
  // the pixels are still those of the first.
  REALobject reader = Applied(PatternPNG(4, 2, false));
  EXPECT_FALSE(Apply(reader));
  EXPECT_FALSE(Apply(reader, 2.2, 2.2));
  EXPECT_EQ(host().GetInteger(reader, "Width"), 4);
  EXPECT_EQ(RowBytes(reader), 16);
  EXPECT_EQ(ReadAllRows(reader, 4, 2, 1), PatternImage(4, 2, false));

  // A failed run counts as the one run too. This data is accepted on opening and fails in Apply;
  // the second Apply must not report the Error again.
  REALobject failed = NewReader();
  ASSERT_TRUE(OpenData(failed, "not a PNG, not at all"));
  EXPECT_FALSE(Apply(failed));
  EXPECT_FALSE(Apply(failed));
  EXPECT_EQ(Messages(failed, "Error").size(), 1u);
}

// ---- sRGB and iCCP

bool ReadIntent(standin::Host& host, REALobject reader, RBInteger* intent) {
  *intent = -5;
  // The -5 set beforehand tells a call that wrote 0 from one that left the variable alone.
  return host.Call<bool>(reader, kReadsRGBTag, intent);
}

TEST_F(ReaderTest, ReadsRGBTagAfterApplyOptions) {
  pngtest::EncodeOptions o = Format(2, 2, 2, 8);
  o.srgbIntent = 2;
  std::string png = MakePNG(o, [](uint32_t, uint32_t) { return std::vector<uint16_t>{9, 8, 7}; });
  REALobject reader = NewReader();
  ASSERT_TRUE(OpenData(reader, png));
  RBInteger intent;
  EXPECT_FALSE(ReadIntent(host(), reader, &intent));
  EXPECT_EQ(intent, 0);
  ASSERT_TRUE(Apply(reader));
  EXPECT_TRUE(ReadIntent(host(), reader, &intent));
  EXPECT_EQ(intent, 2);

  REALobject plain = Applied(PatternPNG(2, 2, false));
  EXPECT_FALSE(ReadIntent(host(), plain, &intent));
  EXPECT_EQ(intent, 0);
}

// libpng reads a profile it knows as sRGB as an sRGB colour space; the
// file has no sRGB chunk, so ReadsRGBTag says none (a program copying the
// metadata would write both), while the profile is there to read.
TEST_F(ReaderTest, ReadsRGBTagIsTheFilesOwnChunk) {
  const std::string profile = pngtest::SrgbLookalikeIccProfile();
  // libpng knows sRGB profiles by their length and checksums, so a profile of another size would
  // not reach the case tested here.
  ASSERT_EQ(profile.size(), 3024u);
  pngtest::EncodeOptions o = Format(2, 2, 2, 8);
  o.hasICC = true;
  o.iccProfile = profile;
  std::string png = MakePNG(o, [](uint32_t, uint32_t) { return std::vector<uint16_t>{9, 8, 7}; });
  REALobject reader = Applied(png);
  // libpng took the profile for sRGB.
  EXPECT_EQ(Messages(reader, "Warning"),
            std::vector<std::string>{"iCCP: out-of-date sRGB profile with no signature"});
  RBInteger intent;
  EXPECT_FALSE(ReadIntent(host(), reader, &intent));
  EXPECT_EQ(intent, 0);
  // Both start as null because the call releases whatever string a variable holds.
  REALstring name = nullptr, bytes = nullptr;
  RBInteger compression = 5;
  ASSERT_TRUE(host().Call<bool>(reader, kReadICCProfile, &name, &compression, &bytes));
  EXPECT_EQ(host().Bytes(bytes), profile);
  // The strings handed back belong to the caller, which has to release them.
  host().Release(name);
  host().Release(bytes);

  // The file's own sRGB chunk, with and without gamma.
  for (bool gamma : {false, true}) {
    pngtest::EncodeOptions srgb = Format(2, 2, 2, 8);
    srgb.srgbIntent = 3;
    srgb.hasGamma = gamma;
    srgb.fileGamma = 1 / 2.2;
    REALobject own = Applied(MakePNG(srgb, [](uint32_t, uint32_t) {
      return std::vector<uint16_t>{9, 8, 7};
    }));
    EXPECT_TRUE(ReadIntent(host(), own, &intent));
    EXPECT_EQ(intent, 3);
  }
}

TEST_F(ReaderTest, ReadICCProfileReplacesTheVariables) {
  pngtest::EncodeOptions o = Format(2, 2, 2, 8);
  o.hasICC = true;
  o.iccName = "test profile";
  o.iccProfile = pngtest::SmallIccProfile();
  std::string png = MakePNG(o, [](uint32_t, uint32_t) { return std::vector<uint16_t>{9, 8, 7}; });

  REALobject reader = NewReader();
  ASSERT_TRUE(OpenData(reader, png));
  // The variables hold the program's strings; each call releases them.
  REALstring name = host().NewString("old name");
  REALstring profile = host().NewString("old profile");
  RBInteger compression = 77;
  // Even a call that fails for want of ApplyOptions releases the old strings and clears all three
  // variables.
  EXPECT_FALSE(host().Call<bool>(reader, kReadICCProfile, &name, &compression, &profile));
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(profile, nullptr);
  EXPECT_EQ(compression, 0);

  ASSERT_TRUE(Apply(reader));
  // The second round passes in the strings the first one returned, so it covers their release and
  // shows that the profile can be read more than once.
  for (int round = 0; round < 2; ++round) {
    compression = 77;
    ASSERT_TRUE(host().Call<bool>(reader, kReadICCProfile, &name, &compression, &profile));
    ASSERT_NE(name, nullptr);
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(host().Bytes(name), "test profile");
    EXPECT_EQ(host().Encoding(name), kEncodingASCII);
    EXPECT_EQ(host().Bytes(profile), o.iccProfile);
    EXPECT_EQ(host().Encoding(profile), kEncodingNone);
    EXPECT_EQ(compression, 0);
  }
  // Only the last round's strings are left to release; the second call took care of the first
  // round's.
  host().Release(name);
  host().Release(profile);

  REALobject plain = Applied(PatternPNG(2, 2, false));
  // A file without a profile clears the variables as well, whether they held a string or null.
  name = host().NewString("kept?");
  profile = nullptr;
  EXPECT_FALSE(host().Call<bool>(plain, kReadICCProfile, &name, &compression, &profile));
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(profile, nullptr);
}

// ---- Header values

TEST_F(ReaderTest, HeaderValuesBeforeAndAfter) {
  REALobject reader = NewReader();
  ASSERT_TRUE(OpenData(reader, PatternPNG(5, 3, true, true)));
  EXPECT_EQ(host().GetInteger(reader, "Width"), 0);
  EXPECT_EQ(RowBytes(reader), 0);
  ASSERT_TRUE(Apply(reader));
  EXPECT_EQ(host().GetInteger(reader, "Width"), 5);
  EXPECT_EQ(host().GetInteger(reader, "Height"), 3);
  EXPECT_EQ(host().GetInteger(reader, "BitDepth"), 8);
  // Colour type 6 is RGB with alpha.
  EXPECT_EQ(host().GetInteger(reader, "ColorType"), 6);
  EXPECT_EQ(host().GetInteger(reader, "InterlaceType"), 1);
  // InterlaceType 1 is Adam7, which takes 7 passes; Interlacing gives that number of passes.
  EXPECT_EQ(host().GetInteger(reader, "Interlacing"), 7);
  // 5 pixels of 4 bytes.
  EXPECT_EQ(RowBytes(reader), 20);
}

}  // namespace
