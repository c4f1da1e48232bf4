// Host pictures (and masks) into the writer's rows: RGB, RGBA, grey, grey
// with alpha and palette indexes, on every kind of host picture.
#include "writer_fixture.h"

namespace writertest {
namespace {

using standin::Pixel;

// Pictures without an alpha channel of their own, as each host makes them
// (the stand-in's other desktop kinds are for other platforms' builds).
struct PictureHost {
  const char* name;
  standin::HostKind kind;
  int cairoFormat;  // desktop pictures: cairo surface format
  bool hasAlpha;
};

const PictureHost kPictureHosts[] = {
    {"DesktopRGB24", standin::HostKind::Desktop, 1, false},
    {"DesktopARGB32", standin::HostKind::Desktop, 0, false},
    {"Console", standin::HostKind::Console, -1, false},
    {"Web", standin::HostKind::Web, -1, false},
};

class PictureTest : public WriterTest {
 protected:
  virtual PictureHost Kind() const { return kPictureHosts[0]; }
  standin::HostOptions HostOptions() override {
    standin::HostOptions options;
    options.kind = Kind().kind;
    options.cairoFormat = Kind().cairoFormat;
    options.newPictureHasAlpha = Kind().hasAlpha;
    return options;
  }

  REALpicture Picture(const std::vector<std::vector<Pixel>>& pixels) {
    int height = int(pixels.size()), width = height ? int(pixels[0].size()) : 0;
    REALpicture picture = Keep(host().NewPicture(width, height));
    for (int y = 0; y < height; y++) {
      for (int x = 0; x < width; x++) host().SetPixel(picture, x, y, pixels[y][x]);
    }
    return picture;
  }
  // A grey mask picture: value v is the pixel v, v, v.
  REALpicture Mask(const std::vector<std::vector<uint8_t>>& values) {
    std::vector<std::vector<Pixel>> pixels;
    for (const auto& row : values) {
      pixels.emplace_back();
      for (uint8_t v : row) pixels.back().push_back({v, v, v});
    }
    return Picture(pixels);
  }

  bool SetRGBPicture(REALobject w, REALpicture picture, REALpicture mask = nullptr) {
    return host().Call<bool>(w, kSetRGBPicture, picture, mask);
  }
  bool SetGrayPicture(REALobject w, REALpicture picture, REALpicture mask = nullptr) {
    return host().Call<bool>(w, kSetGrayPicture, picture, mask);
  }
  bool SetPalettePicture(REALobject w, REALpicture picture) {
    return host().Call<bool>(w, kSetPalettePicture, picture);
  }

  // The properties a loader set, as {Width, Height, Type, bpc, Rowbytes}.
  std::vector<RBInteger> Properties(REALobject w) {
    std::vector<RBInteger> values;
    for (const char* name : {"Width", "Height", "Type", "bpc", "Rowbytes"})
      values.push_back(host().GetInteger(w, name));
    return values;
  }

  // Writes the rows the writer holds (after a loader) and decodes them.
  pngtest::DecodedPng WriteHeld(REALobject w, const std::function<void()>& metadata = {}) {
    EXPECT_TRUE(OpenMemory(w));
    EXPECT_TRUE(SetHeader(w));
    if (metadata) metadata();
    EXPECT_TRUE(WriteInfo(w));
    EXPECT_TRUE(WriteRows(w));
    EXPECT_TRUE(WriteEnd(w));
    return pngtest::DecodePng(Finish(w));
  }
};

class EveryPictureHost : public PictureTest, public ::testing::WithParamInterface<PictureHost> {
 protected:
  PictureHost Kind() const override { return GetParam(); }
};

const Pixel kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255}, kBlack{0, 0, 0},
    kGrey{128, 128, 128};

TEST_P(EveryPictureHost, RGBAndRGBA) {
  REALobject w = NewWriter();
  REALpicture picture = Picture({{kRed, kBlue}});
  ASSERT_TRUE(SetRGBPicture(w, picture));
  EXPECT_EQ(Properties(w), (std::vector<RBInteger>{2, 1, 2, 3, 6}));
  pngtest::DecodedPng png = WriteHeld(w);
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_EQ(png.colorType, 2);
  EXPECT_EQ(png.rows, (Rows{{0xFF, 0, 0, 0, 0, 0xFF}}));

  REALobject masked = NewWriter();
  ASSERT_TRUE(SetRGBPicture(masked, picture, Mask({{0, 255}})));
  EXPECT_EQ(Properties(masked), (std::vector<RBInteger>{2, 1, 6, 4, 8}));
  png = WriteHeld(masked);
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_EQ(png.colorType, 6);
  EXPECT_EQ(png.rows, (Rows{{0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0}}));

  REALobject grey = NewWriter();
  ASSERT_TRUE(SetRGBPicture(grey, Picture({{kGrey}}), Mask({{128}})));
  png = WriteHeld(grey);
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_EQ(png.rows, (Rows{{128, 128, 128, 127}}));
}

TEST_P(EveryPictureHost, GrayWeights) {
  REALobject w = NewWriter();
  ASSERT_TRUE(SetGrayPicture(w, Picture({{kWhite, kRed, kGreen, kBlue, kGrey, kBlack}})));
  EXPECT_EQ(Properties(w), (std::vector<RBInteger>{6, 1, 0, 1, 6}));
  pngtest::DecodedPng png = WriteHeld(w);
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_EQ(png.colorType, 0);
  EXPECT_EQ(png.rows, (Rows{{255, 76, 150, 27, 128, 0}}));

  REALobject masked = NewWriter();
  ASSERT_TRUE(SetGrayPicture(masked, Picture({{kWhite, kRed}}), Mask({{0, 200}})));
  EXPECT_EQ(Properties(masked), (std::vector<RBInteger>{2, 1, 4, 2, 4}));
  png = WriteHeld(masked);
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_EQ(png.colorType, 4);
  EXPECT_EQ(png.rows, (Rows{{255, 255, 76, 55}}));
}

TEST_P(EveryPictureHost, PaletteIndexes) {
  REALobject w = NewWriter();
  ASSERT_TRUE(SetPaletteData(w, Colors({RGB(0, 0, 0), RGB(255, 255, 255)})));
  ASSERT_TRUE(SetPalettePicture(w, Picture({{kWhite, kGrey, kBlack}})));
  EXPECT_EQ(Properties(w), (std::vector<RBInteger>{3, 1, 3, 1, 3}));
  pngtest::DecodedPng png = WriteHeld(w, [&] { EXPECT_TRUE(SetPalette(w)); });
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_EQ(png.colorType, 3);
  EXPECT_EQ(png.rows, (Rows{{1, 0, 0}}));
}

// Every pixel of a larger picture, against the conversions computed here.
TEST_P(EveryPictureHost, EveryPixelOfEveryLoader) {
  const int width = 5, height = 4;
  std::vector<std::vector<Pixel>> pixels(height);
  std::vector<std::vector<uint8_t>> mask(height);
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      pixels[y].push_back({uint8_t(x * 50 + y), uint8_t(200 - y * 40), uint8_t(x * y * 13)});
      mask[y].push_back(uint8_t(x * 60 + y * 3));
    }
  }
  REALpicture picture = Picture(pixels);
  REALpicture maskPicture = Mask(mask);
  Rows rgba(height), grayAlpha(height);
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      const Pixel& p = pixels[y][x];
      uint8_t alpha = uint8_t(255 - mask[y][x]);
      uint8_t grey = uint8_t((77 * p.red + 151 * p.green + 28 * p.blue) / 256);
      rgba[y].insert(rgba[y].end(), {p.red, p.green, p.blue, alpha});
      grayAlpha[y].insert(grayAlpha[y].end(), {grey, alpha});
    }
  }
  REALobject rgb = NewWriter();
  ASSERT_TRUE(SetRGBPicture(rgb, picture, maskPicture));
  EXPECT_EQ(WriteHeld(rgb).rows, rgba);
  REALobject gray = NewWriter();
  ASSERT_TRUE(SetGrayPicture(gray, picture, maskPicture));
  EXPECT_EQ(WriteHeld(gray).rows, grayAlpha);
}

INSTANTIATE_TEST_SUITE_P(Hosts, EveryPictureHost, ::testing::ValuesIn(kPictureHosts),
                         [](const ::testing::TestParamInfo<PictureHost>& param) {
                           return std::string(param.param.name);
                         });

TEST_F(PictureTest, PaletteWithoutColoursGivesIndexZero) {
  REALobject w = NewWriter();
  ASSERT_TRUE(SetPalettePicture(w, Picture({{kWhite, kRed}, {kBlack, kGrey}})));
  ASSERT_TRUE(SetPaletteData(w, Colors({RGB(9, 9, 9)})));
  pngtest::DecodedPng png = WriteHeld(w, [&] { EXPECT_TRUE(SetPalette(w)); });
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_EQ(png.rows, (Rows{{0, 0}, {0, 0}}));
}

// The palette as SetAlphaData ordered it decides the indexes; of two equal
// entries the lower index wins.
TEST_F(PictureTest, PaletteIndexesFollowTheOrderedPalette) {
  REALobject w = NewWriter();
  const RBColor red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255);
  ASSERT_TRUE(SetAlphaData(w, Integers({255, 0, 255, 0}), Colors({red, green, blue, green})));
  ASSERT_TRUE(SetPalettePicture(w, Picture({{kRed, kGreen, kBlue}})));
  pngtest::DecodedPng png = WriteHeld(w, [&] {
    EXPECT_TRUE(SetAlphas(w));
    EXPECT_TRUE(SetPalette(w));
  });
  ASSERT_TRUE(png.ok) << png.error;
  // Ordered: green (0), green (0), blue (255), red (255).
  EXPECT_EQ(png.rows, (Rows{{3, 0, 2}}));
  EXPECT_EQ(png.Find("tRNS")->data, (std::vector<uint8_t>{0, 0}));
}

// A mask smaller than the picture: rows past its last row are taken from
// its first row, pixels past its right edge are opaque, and nothing past
// its pixels is read.
TEST_F(PictureTest, MaskSmallerThanThePicture) {
  std::vector<std::vector<Pixel>> pixels(3, std::vector<Pixel>(3, kGrey));
  REALobject w = NewWriter();
  ASSERT_TRUE(SetGrayPicture(w, Picture(pixels), Mask({{10, 20}, {30, 40}})));
  pngtest::DecodedPng png = WriteHeld(w);
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_EQ(
      png.rows,
      (Rows{{128, 245, 128, 235, 128, 255}, {128, 225, 128, 215, 128, 255}, {128, 245, 128, 235, 128, 255}}));
  // A larger mask is read at the picture's coordinates only.
  REALobject larger = NewWriter();
  ASSERT_TRUE(SetRGBPicture(larger, Picture({{kRed}}), Mask({{100, 0}, {0, 0}})));
  EXPECT_EQ(WriteHeld(larger).rows, (Rows{{255, 0, 0, 155}}));
}

// A loader replaces the rows held before: a second picture, or SetRows
// after a picture, and a picture after SetRows.
TEST_F(PictureTest, LoadersReplaceTheRows) {
  REALobject w = NewWriter();
  ASSERT_TRUE(SetRGBPicture(w, Picture({{kRed, kGreen}, {kBlue, kWhite}})));
  ASSERT_TRUE(SetRGBPicture(w, Picture({{kBlack}})));
  EXPECT_EQ(Properties(w), (std::vector<RBInteger>{1, 1, 2, 3, 3}));
  Image image = Pattern(0, 1, 1);
  REALarray rows = BlockArray(image.rows);
  RBInteger before = host().RefCount(rows);
  host().SetInteger(w, "Type", 0);
  ASSERT_TRUE(SetRows(w, rows));
  EXPECT_EQ(host().RefCount(rows), before + 1);
  ASSERT_TRUE(SetGrayPicture(w, Picture({{kWhite, kBlack}})));
  EXPECT_EQ(host().RefCount(rows), before);
  EXPECT_EQ(WriteHeld(w).rows, (Rows{{255, 0}}));
}

// Pictures are locked only during the call.
TEST_F(PictureTest, PicturesAreUnlockedAfterTheCall) {
  REALobject w = NewWriter();
  REALpicture picture = Picture({{kRed}});
  REALpicture mask = Mask({{0}});
  RBInteger before = host().RefCount(picture);
  ASSERT_TRUE(SetRGBPicture(w, picture, mask));
  EXPECT_FALSE(host().IsLocked(picture));
  EXPECT_FALSE(host().IsLocked(mask));
  EXPECT_EQ(host().RefCount(picture), before);
}

}  // namespace
}  // namespace writertest

namespace writertest {
namespace {

// A cairo surface of a format the plugin does not take (A8: one byte a
// pixel) is refused cleanly: false, no exception, nothing locked.
class UnknownSurfaceFormat : public PictureTest {
 protected:
  PictureHost Kind() const override { return {"DesktopA8", standin::HostKind::Desktop, 2, false}; }
};

TEST_F(UnknownSurfaceFormat, IsRefused) {
  if (!standin::kHasCairoPictures)
    GTEST_SKIP() << "cairo pictures (Linux desktop, kind 12) are not this target's";
  REALpicture picture = Keep(host().NewPicture(3, 2));
  ASSERT_NE(picture, nullptr);
  REALobject w = NewWriter();
  EXPECT_FALSE(SetRGBPicture(w, picture));
  EXPECT_FALSE(SetGrayPicture(w, picture));
  EXPECT_FALSE(SetPalettePicture(w, picture));
  EXPECT_FALSE(host().IsLocked(picture));
  EXPECT_TRUE(host().TakeExceptions().empty());
}

}  // namespace
}  // namespace writertest
