// cICP, mDCV and cLLI: parsed from chunk data and serialised back, their
// bad values refused, their units converted, and where they may stand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "png/hdr_chunks.h"

namespace {

// Checks the three HDR chunks from bytes to fields and back, then the unit conversions and the
// rules of placement. Parsers and checks return null or a message, and this helper turns null into
// a word so that both can be compared as strings. The round trips parse or serialise known values
// and compare whole byte sequences, which fixes field order and byte order together. The placement
// test is the one whose steps depend on each other, through a shared record of the chunks seen so
// far.
std::string Text(const char* why) { return why ? why : "accepted"; }

TEST(HdrChunks, CICPParsesChecksAndRoundTrips) {
  struct Case {
    std::vector<uint8_t> data;
    const char* error;
  };
  // BT.2100 PQ, full range; BT.709 narrow; then the bad ones.
  const Case cases[] = {
      {{9, 16, 0, 1}, nullptr},
      {{1, 1, 0, 0}, nullptr},
      {{9, 16, 9, 1}, "cICP: matrix coefficients must be 0 for RGB"},
      {{9, 16, 0, 2}, "cICP: the full-range flag must be 0 or 1"},
      {{9, 16, 0}, "cICP: length is not 4"},
      {{9, 16, 0, 1, 0}, "cICP: length is not 4"},
  };
  for (const Case& c : cases) {
    // The 7s appear in no case, so a field that was not written, or was written by a refused
    // chunk, can be told apart.
    CodingIndependentCodePoints fields{7, 7, 7, 7};
    EXPECT_EQ(Text(ParseCICP(c.data.data(), c.data.size(), &fields)), Text(c.error)) << c.data.size();
    if (c.error) {
      EXPECT_EQ(fields.colourPrimaries, 7) << "a refused chunk leaves the fields alone";
      // Refused data can be only 3 bytes long, so data[3] below must not be read for it.
      continue;
    }
    EXPECT_EQ(fields.colourPrimaries, c.data[0]);
    EXPECT_EQ(fields.transferFunction, c.data[1]);
    EXPECT_EQ(fields.matrixCoefficients, c.data[2]);
    EXPECT_EQ(fields.videoFullRange, c.data[3]);
    uint8_t back[kCICPBytes];
    SerializeCICP(fields, back);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 4), c.data);
  }
  // The rule also holds for fields that were never parsed, as when a caller fills them in before
  // writing.
  EXPECT_STREQ(CheckCICP({9, 16, 1, 1}), "cICP: matrix coefficients must be 0 for RGB");
}

TEST(HdrChunks, MDCVFieldsAreInTheirOrderBigEndian) {
  // Display P3 primaries and D65 in 0.00002 units; 1000 and 0.005 cd/m2.
  const MasteringDisplayColourVolume p3{34000, 16000, 13250, 34500, 7500, 3000, 15635, 16450, 10000000, 50};
  uint8_t data[kMDCVBytes];
  SerializeMDCV(p3, data);
  const std::vector<uint8_t> expected = {0x84, 0xD0, 0x3E, 0x80, 0x33, 0xC2, 0x86, 0xC4,
                                         0x1D, 0x4C, 0x0B, 0xB8, 0x3D, 0x13, 0x40, 0x42,
                                         0x00, 0x98, 0x96, 0x80, 0x00, 0x00, 0x00, 0x32};
  EXPECT_EQ(std::vector<uint8_t>(data, data + kMDCVBytes), expected);
  MasteringDisplayColourVolume parsed{};
  ASSERT_EQ(ParseMDCV(data, sizeof data, &parsed), nullptr);
  // This compares raw memory, so a new member that brought padding into the struct could make it
  // fail though the fields agree.
  EXPECT_EQ(memcmp(&parsed, &p3, sizeof p3), 0);

  EXPECT_STREQ(ParseMDCV(data, 23, &parsed), "mDCV: length is not 24");
  // Byte 16 is the top byte of the maximum luminance, after eight 16-bit values, so 0x00989680
  // becomes 0x80989680.
  data[16] = 0x80;  // maximum luminance 2^31 and more
  EXPECT_STREQ(ParseMDCV(data, sizeof data, &parsed), "mDCV: luminance above 2^31 - 1");
  // Only the minimum is bad in this copy, which shows that both luminances are checked and not
  // just the maximum.
  MasteringDisplayColourVolume dim = p3;
  dim.minLuminance = 0x80000000u;
  EXPECT_STREQ(CheckMDCV(dim), "mDCV: luminance above 2^31 - 1");
}

TEST(HdrChunks, CLLIParsesChecksAndRoundTrips) {
  const ContentLightLevel level{10000000, 4000000};  // 1000 and 400 cd/m2
  uint8_t data[kCLLIBytes];
  SerializeCLLI(level, data);
  EXPECT_EQ(std::vector<uint8_t>(data, data + 8),
            (std::vector<uint8_t>{0x00, 0x98, 0x96, 0x80, 0x00, 0x3D, 0x09, 0x00}));
  ContentLightLevel parsed{};
  ASSERT_EQ(ParseCLLI(data, 8, &parsed), nullptr);
  EXPECT_EQ(parsed.maxContentLightLevel, 10000000u);
  EXPECT_EQ(parsed.maxFrameAverageLightLevel, 4000000u);
  EXPECT_STREQ(ParseCLLI(data, 0, &parsed), "cLLI: length is not 8");
  // Byte 4 starts the second field, so the frame average becomes 0xFF3D0900 while the first level
  // stays valid.
  data[4] = 0xFF;
  EXPECT_STREQ(ParseCLLI(data, 8, &parsed), "cLLI: light level above 2^31 - 1");
  EXPECT_STREQ(CheckCLLI({0x80000000u, 0}), "cLLI: light level above 2^31 - 1");
  EXPECT_EQ(CheckCLLI({0x7FFFFFFF, 0x7FFFFFFF}), nullptr);
}

TEST(HdrChunks, UnitsRoundToTheNearestAndStopAtTheFieldsRange) {
  struct Chroma {
    double value;
    bool ok;
    uint16_t units;
  };
  // Halves of a unit decide the small cases: 0.000011 is 0.55 units and becomes 1, 0.000009 is
  // 0.45 and becomes 0. At the top, 1.3107 is 65535 units, while 1.3108 would be 65540 and is
  // refused, not clamped.
  for (const Chroma& c : {Chroma{0.3127, true, 15635}, Chroma{0.0, true, 0}, Chroma{1.3107, true, 65535},
                          Chroma{0.000011, true, 1}, Chroma{0.000009, true, 0}, Chroma{1.3108, false, 0},
                          Chroma{-0.00002, false, 0}, Chroma{std::nan(""), false, 0}}) {
    uint16_t units = 1;
    EXPECT_EQ(ChromaticityUnits(c.value, &units), c.ok) << c.value;
    if (c.ok) {
      EXPECT_EQ(units, c.units) << c.value;
    }
  }
  struct Luminance {
    double candelas;
    bool ok;
    uint32_t units;
  };
  // The upper limit is PNG's 2^31 - 1 and not the full 32 bits: 214748.3647 / 0.0001 is exactly
  // 0x7FFFFFFF.
  for (const Luminance& c :
       {Luminance{1000.0, true, 10000000}, Luminance{0.0001, true, 1}, Luminance{0.005, true, 50},
        Luminance{214748.3647, true, 0x7FFFFFFF}, Luminance{214748.4, false, 0}, Luminance{-1.0, false, 0},
        Luminance{INFINITY, false, 0}}) {
    uint32_t units = 1;
    EXPECT_EQ(LuminanceUnits(c.candelas, &units), c.ok) << c.candelas;
    if (c.ok) {
      EXPECT_EQ(units, c.units) << c.candelas;
    }
  }
}

TEST(HdrChunks, EachAtMostOnceBeforePaletteAndImageData) {
  struct Step {
    HdrChunk chunk;
    bool afterPalette, afterImageData;
    const char* error;
  };
  // The order matters, because an accepted step changes the answer to later ones. The last step is
  // both a repeat and misplaced, and the repeat is the error reported.
  const Step steps[] = {
      {HdrChunk::kCICP, false, false, nullptr},
      {HdrChunk::kMDCV, false, false, nullptr},
      {HdrChunk::kCICP, false, false, "cICP: more than one"},
      {HdrChunk::kCLLI, true, false, "cLLI: after PLTE or the image data"},
      {HdrChunk::kCLLI, false, true, "cLLI: after PLTE or the image data"},
      {HdrChunk::kCLLI, false, false, nullptr},  // a refused one was not counted
      {HdrChunk::kMDCV, true, true, "mDCV: more than one"},
  };
  // Nothing in this test writes to the record after this, so the place check itself has to note
  // each chunk it accepts.
  HdrChunksSeen seen{};
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
    const Step& s = steps[i];
    EXPECT_EQ(Text(CheckHdrChunkPlace(s.chunk, seen, s.afterPalette, s.afterImageData)), Text(s.error))
        << "step " << i;
  }
  EXPECT_STREQ(HdrChunkName(HdrChunk::kCICP), "cICP");
  EXPECT_STREQ(HdrChunkName(HdrChunk::kMDCV), "mDCV");
  EXPECT_STREQ(HdrChunkName(HdrChunk::kCLLI), "cLLI");
}

}  // namespace
