// SetPalettePicture with a full palette: every pixel gets the index of the
// first palette entry that equals its colour, as a linear search over the
// palette gives it; repeated colours keep their lowest index, entries with
// bits 24-31 set match nothing, and colours in no entry get 0.
#include "png_decode.h"
#include "pngzux/declarations.h"
#include "writer_fixture.h"

namespace writertest {
namespace {

constexpr auto& kSetPalettePictureDeclaration = pngzux::writer::kSetPalettePicture;

TEST_F(WriterTest, PaletteIndexesOfAFullPalette) {
  std::vector<RBColor> palette(256);
  for (uint32_t i = 0; i < 256; i++) palette[i] = RGB(uint8_t(i), uint8_t(255 - i), uint8_t(i * 37));
  palette[200] = palette[100];              // the lower index wins
  palette[7] = 0xFF000000u | RGB(9, 9, 9);  // never a pixel's colour
  palette[250] = RGB(9, 9, 9);
  palette[251] = palette[250];

  std::vector<standin::Pixel> pixels;
  for (RBColor c : palette) pixels.push_back({uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
  // Colours in no entry, and runs of one colour (the loader remembers the last one).
  const std::vector<standin::Pixel> extra = {{1, 1, 1},       {9, 9, 9},      {9, 9, 9},
                                             {255, 0, 219},   {255, 0, 219},  {255, 255, 255},
                                             {100, 155, 116}, {100, 155, 116}};
  pixels.insert(pixels.end(), extra.begin(), extra.end());
  const int width = 24, height = int((pixels.size() + width - 1) / width);
  while (pixels.size() < size_t(width) * height) pixels.push_back({0, 0, 0});

  REALpicture picture = Keep(host().NewPicture(width, height));
  std::vector<std::vector<uint8_t>> expected(height);
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      const standin::Pixel& p = pixels[size_t(y) * width + x];
      host().SetPixel(picture, x, y, p);
      const RBColor color = RGB(p.red, p.green, p.blue);
      uint8_t index = 0;
      for (uint32_t i = 0; i < 256; i++) {
        if (palette[i] == color) {
          index = uint8_t(i);
          break;
        }
      }
      expected[y].push_back(index);
    }
  }
  // The linear search itself, for the pixels that show each rule.
  auto at = [&](size_t k) { return expected[k / width][k % width]; };
  EXPECT_EQ(at(200), 100);
  EXPECT_EQ(at(7), 250);
  EXPECT_EQ(at(251), 250);
  EXPECT_EQ(at(256), 0);
  EXPECT_EQ(at(257), 250);
  EXPECT_EQ(at(259), 255);
  EXPECT_EQ(at(261), 0);
  EXPECT_EQ(at(262), 100);
  REALobject w = NewWriter();
  ASSERT_TRUE(SetPaletteData(w, Colors(palette)));
  ASSERT_TRUE(host().Call<bool>(w, kSetPalettePictureDeclaration, picture));
  ASSERT_TRUE(OpenMemory(w));
  ASSERT_TRUE(SetHeader(w));
  ASSERT_TRUE(SetPalette(w));
  ASSERT_TRUE(WriteInfo(w));
  ASSERT_TRUE(WriteRows(w));
  ASSERT_TRUE(WriteEnd(w));
  pngtest::DecodedPng png = pngtest::DecodePng(Finish(w));
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_EQ(png.colorType, 3);
  EXPECT_EQ(png.rows, expected);
}

}  // namespace
}  // namespace writertest
