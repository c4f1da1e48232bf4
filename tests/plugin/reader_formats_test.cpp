// Every colour type and bit depth arrives as 8-bit RGB or RGBA: the header
// values ApplyOptions reports, and the same pixels through ReadRow and
// through ReadPicture, on desktop and console hosts.
#include "reader_fixture.h"

using namespace readertest;

namespace {

// The name becomes the test's suffix through CaseName, so it has to be unique and made of letters
// and digits. colorType and bitDepth describe the file as encoded; expectedColorType is what the
// reader reports once the options are applied.
struct FormatCase {
  const char* name;
  int colorType;
  int bitDepth;
  bool transparency;  // tRNS
  bool interlace;
  int expectedColorType;
};

// expectedColorType is 6 exactly where the source carries alpha, that is colour type 4 or 6 or a
// tRNS chunk, and 2 otherwise. A new row has to keep to that, because Run also takes it as the
// sign that a mask must exist.
const FormatCase kFormats[] = {
    {"Grey1", 0, 1, false, false, 2},
    {"Grey2", 0, 2, false, false, 2},
    {"Grey4", 0, 4, false, false, 2},
    {"Grey8", 0, 8, false, false, 2},
    {"Grey16", 0, 16, false, false, 2},
    {"Grey1Transparent", 0, 1, true, false, 6},
    {"Grey8Transparent", 0, 8, true, false, 6},
    {"Grey16Transparent", 0, 16, true, false, 6},
    {"GreyAlpha8", 4, 8, false, false, 6},
    {"GreyAlpha16", 4, 16, false, false, 6},
    {"RGB8", 2, 8, false, false, 2},
    {"RGB16", 2, 16, false, false, 2},
    {"RGB8Transparent", 2, 8, true, false, 6},
    {"RGB16Transparent", 2, 16, true, false, 6},
    {"Palette1", 3, 1, false, false, 2},
    {"Palette2", 3, 2, false, false, 2},
    {"Palette4", 3, 4, false, false, 2},
    {"Palette8", 3, 8, false, false, 2},
    {"Palette8Transparent", 3, 8, true, false, 6},
    {"RGBA8", 6, 8, false, false, 6},
    {"RGBA16", 6, 16, false, false, 6},
    {"Grey2Interlaced", 0, 2, false, true, 2},
    {"Palette4TransparentInterlaced", 3, 4, true, true, 6},
    {"RGB8Interlaced", 2, 8, false, true, 2},
    {"RGBA16Interlaced", 6, 16, false, true, 6},
    {"GreyAlpha8Interlaced", 4, 8, false, true, 6},
};

// Ten pixels leave padding bits at 1 and 2 bits a sample (10 bits in 2 bytes, 20 bits in 3). Both
// sides are above 4, so none of the seven interlace passes is empty.
constexpr uint32_t kWidth = 10, kHeight = 7;

// Samples per pixel in the encoded file, not in the delivered rows: a palette pixel is a single
// index.
int Channels(int colorType) {
  switch (colorType) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 1;
    case 4: return 2;
    default: return 4;
  }
}

// Palette indexes wrap at the palette's size, so each one has an entry. The 16-bit values stay in
// range without wrapping: the largest, at (9, 6) in channel 3, is 36891 + 1542 + 24573 + 1 =
// 63007. Lower depths wrap at the sample's maximum: 2-bit grey at (1, 0) is 3 % 4 = 3.
uint16_t Sample(const FormatCase& f, uint32_t x, uint32_t y, int channel) {
  if (f.colorType == 3) return static_cast<uint16_t>((x + 2 * y) % (1u << f.bitDepth));
  if (f.bitDepth == 16) return static_cast<uint16_t>(x * 4099 + y * 257 + channel * 8191 + 1);
  uint32_t max = (1u << f.bitDepth) - 1;
  return static_cast<uint16_t>((x * 3 + y * 5 + channel * 7) % (max + 1));
}

std::vector<uint16_t> Samples(const FormatCase& f, uint32_t x, uint32_t y) {
  std::vector<uint16_t> s;
  for (int c = 0; c < Channels(f.colorType); ++c) s.push_back(Sample(f, x, y, c));
  return s;
}

// Red and green wrap at 256 (entry 7 gives 259, stored as 3), but blue falls by one with each
// index, so no two entries are equal and a wrong index shows up as a wrong colour.
pngtest::PaletteEntry PaletteColor(int i) {
  return {static_cast<uint8_t>(i * 37), static_cast<uint8_t>(i * 91), static_cast<uint8_t>(255 - i)};
}
// Shorter than the palettes it goes with: tRNS may stop early, and the entries after it are
// opaque.
const uint8_t kPaletteAlpha[] = {0, 128, 200};

// Palettes are filled to the full 2^bitDepth entries, so every index Sample can produce is valid.
pngtest::EncodeOptions Options(const FormatCase& f) {
  pngtest::EncodeOptions o = Format(kWidth, kHeight, f.colorType, f.bitDepth, f.interlace);
  if (f.colorType == 3) {
    for (int i = 0; i < (1 << f.bitDepth) && i < 256; ++i) o.palette.push_back(PaletteColor(i));
    if (f.transparency) o.paletteAlpha.assign(std::begin(kPaletteAlpha), std::end(kPaletteAlpha));
  } else if (f.transparency) {
    // The colour of pixel (1, 0) is the transparent one.
    std::vector<uint16_t> s = Samples(f, 1, 0);
    o.hasTransparentColor = true;
    o.transparentGray = s[0];
    if (f.colorType == 2) {
      o.transparentRed = s[0];
      o.transparentGreen = s[1];
      o.transparentBlue = s[2];
    }
  }
  return o;
}

// 16-bit samples keep their high byte, without rounding: 4100 (0x1004) becomes 0x10. Lower depths
// are stretched to the full range, and the division is exact because 255 is a multiple of 1, 3, 15
// and 255: a 4-bit 5 becomes 5 * 255 / 15 = 85.
uint8_t To8(const FormatCase& f, uint16_t s) {
  if (f.bitDepth == 16) return static_cast<uint8_t>(s >> 8);
  return static_cast<uint8_t>(s * 255 / ((1u << f.bitDepth) - 1));
}

// Works out the pixels from the samples alone, without the decoder. The transparent colour is
// compared at the file's own depth, before To8, since different 16-bit samples can share a high
// byte.
Image Expected(const FormatCase& f) {
  pngtest::EncodeOptions o = Options(f);
  Image image;
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      std::vector<uint16_t> s = Samples(f, x, y);
      RGBA p{};
      switch (f.colorType) {
        case 0:
        case 4:
          p = {To8(f, s[0]), To8(f, s[0]), To8(f, s[0]), f.colorType == 4 ? To8(f, s[1]) : uint8_t(255)};
          if (f.transparency && s[0] == o.transparentGray) p.alpha = 0;
          break;
        case 2:
        case 6:
          p = {To8(f, s[0]), To8(f, s[1]), To8(f, s[2]), f.colorType == 6 ? To8(f, s[3]) : uint8_t(255)};
          if (f.transparency && s[0] == o.transparentRed && s[1] == o.transparentGreen &&
              s[2] == o.transparentBlue) {
            p.alpha = 0;
          }
          break;
        case 3: {
          pngtest::PaletteEntry e = PaletteColor(s[0]);
          // The alpha entries are one byte each, so sizeof is also their count; index 3 and above
          // is opaque.
          uint8_t alpha = f.transparency && s[0] < sizeof kPaletteAlpha ? kPaletteAlpha[s[0]] : 255;
          p = {e.red, e.green, e.blue, alpha};
          break;
        }
      }
      image.push_back(p);
    }
  }
  return image;
}

std::string Encoded(const FormatCase& f) {
  return MakePNG(Options(f), [&](uint32_t x, uint32_t y) { return Samples(f, x, y); });
}

// Base picks the kind of host. Its members need this-> because Base is a template parameter;
// GetParam does not, as its class is not dependent.
template <typename Base>
class FormatTest : public Base, public ::testing::WithParamInterface<FormatCase> {
 protected:
  // BitDepth stays that of the file, while ColorType describes what is delivered. A row is 10 * 4
  // = 40 bytes even for colour type 2, where the fourth byte is a constant 255.
  void CheckHeader(REALobject reader, const FormatCase& f) {
    EXPECT_EQ(this->host().GetInteger(reader, "Width"), static_cast<RBInteger>(kWidth));
    EXPECT_EQ(this->host().GetInteger(reader, "Height"), static_cast<RBInteger>(kHeight));
    EXPECT_EQ(this->host().GetInteger(reader, "BitDepth"), f.bitDepth);
    EXPECT_EQ(this->host().GetInteger(reader, "ColorType"), f.expectedColorType);
    EXPECT_EQ(this->host().GetInteger(reader, "InterlaceType"), f.interlace ? 1 : 0);
    EXPECT_EQ(this->host().GetInteger(reader, "Interlacing"), f.interlace ? 7 : 1);
    EXPECT_EQ(this->RowBytes(reader), static_cast<RBInteger>(kWidth * 4));
  }

  // Decodes the same bytes on two readers, one by rows and one as a picture, and holds both to the
  // same expected image.
  void Run() {
    const FormatCase& f = GetParam();
    std::string png = Encoded(f);
    ASSERT_FALSE(png.empty());
    Image expected = Expected(f);

    REALobject rows = this->Applied(png);
    CheckHeader(rows, f);
    EXPECT_EQ(this->ReadAllRows(rows, kWidth, kHeight, f.interlace ? 7 : 1), expected);

    REALobject picture = this->Applied(png);
    ASSERT_TRUE(this->ReadPicture(picture));
    // The header values must still stand after the whole image has been read.
    CheckHeader(picture, f);
    EXPECT_EQ(this->host().GetObject(picture, "Mask") != nullptr, f.expectedColorType == 6);
    EXPECT_EQ(this->PictureImage(picture), expected);
    // Not even a Warning may be raised for a well-formed file.
    EXPECT_TRUE(this->host().Events(picture).empty());
  }
};

using DesktopFormatTest = FormatTest<ReaderTest>;
using ConsoleFormatTest = FormatTest<ConsoleReaderTest>;

TEST_P(DesktopFormatTest, DeliversEightBitRGBA) { Run(); }
TEST_P(ConsoleFormatTest, DeliversEightBitRGBA) { Run(); }

INSTANTIATE_TEST_SUITE_P(Formats, DesktopFormatTest, ::testing::ValuesIn(kFormats), CaseName());
INSTANTIATE_TEST_SUITE_P(Formats, ConsoleFormatTest, ::testing::ValuesIn(kFormats), CaseName());

// One-bit grey: only black and white, 4 bytes a pixel.
TEST_F(ReaderTest, OneBitGreyIsBlackOrWhite) {
  std::string png = MakePNG(Format(10, 2, 0, 1), [](uint32_t x, uint32_t y) {
    return std::vector<uint16_t>{static_cast<uint16_t>((x + y) & 1)};
  });
  REALobject reader = Applied(png);
  EXPECT_EQ(host().GetInteger(reader, "BitDepth"), 1);
  EXPECT_EQ(host().GetInteger(reader, "ColorType"), 2);
  EXPECT_EQ(RowBytes(reader), 40);
  Image image = ReadAllRows(reader, 10, 2, 1);
  ASSERT_EQ(image.size(), 20u);
  for (uint32_t i = 0; i < 20; ++i) {
    // i % 10 is x and i / 10 is y: i = 10 is (0, 1), an odd sum and white; i = 11 is (1, 1), even
    // and black.
    uint8_t v = ((i % 10) + (i / 10)) & 1 ? 255 : 0;
    EXPECT_EQ(image[i], (RGBA{v, v, v, 255})) << i;
  }
}

}  // namespace
