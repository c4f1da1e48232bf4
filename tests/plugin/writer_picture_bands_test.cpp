// The picture loaders make their rows in bands on several threads when the
// picture is large: every row kind gives the rows of one thread, byte for
// byte, whatever the thread count and however unevenly the rows divide.
#include "writer_fixture.h"

namespace writertest {
namespace {

enum class Load { RGB, RGBMask, RGBOwnAlpha, Gray, GrayMask, Palette };

struct BandCase {
  const char* name;
  Load load;
};

const BandCase kBandCases[] = {
    {"RGB", Load::RGB},   {"RGBAWithMask", Load::RGBMask}, {"RGBAFromAlphaPicture", Load::RGBOwnAlpha},
    {"Gray", Load::Gray}, {"GrayAlpha", Load::GrayMask},   {"Palette", Load::Palette},
};

// Above the automatic rule's 512 KiB even at one byte a pixel; 601 rows
// (a prime) divide evenly among no thread count.
constexpr int kWidth = 1024, kHeight = 601;

struct BandParam {
  BandCase kind;
  standin::HostKind host;
};

class WriterPictureBands : public WriterTest, public ::testing::WithParamInterface<BandParam> {
 protected:
  standin::HostOptions HostOptions() override {
    standin::HostOptions options;
    options.kind = GetParam().host;
    return options;
  }

  // Pixels and alpha that change with the row past 256 rows, so a band
  // converted from the wrong rows shows.
  static std::vector<uint8_t> Row(int y, int width) {
    std::vector<uint8_t> rgba(size_t(width) * 4);
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &rgba[size_t(x) * 4];
      p[0] = uint8_t(37 * x + 11 * y + 1);
      p[1] = uint8_t(53 * y + 7 * x + 101 * (y >> 8));
      p[2] = uint8_t(91 * (x ^ y) + 3 * (y >> 8));
      p[3] = uint8_t(29 * (x + y) + (y >> 8));
    }
    return rgba;
  }

  // Palette pictures use the palette's colours, with some pixels in none.
  static RBColor PaletteColor(int i) { return RGB(uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 13 + 5)); }

  REALpicture MakePicture(int width, int height, bool ownAlpha) {
    REALpicture picture = Keep(host().NewPicture(width, height, 0, ownAlpha));
    for (int y = 0; y < height; ++y) {
      std::vector<uint8_t> rgba = Row(y, width);
      if (GetParam().kind.load == Load::Palette) {
        for (int x = 0; x < width; ++x) {
          int i = (x / 3 + y * 5 + (y >> 8)) % 300;  // 256 and up: in no entry
          RBColor c = i < 256 ? PaletteColor(i) : RGB(1, 2, 3);
          rgba[size_t(x) * 4] = uint8_t(c >> 16), rgba[size_t(x) * 4 + 1] = uint8_t(c >> 8),
                           rgba[size_t(x) * 4 + 2] = uint8_t(c);
        }
      }
      host().WriteRow(picture, y, rgba.data(), 4);
    }
    return picture;
  }
  REALpicture MakeMask(int width, int height) {
    REALpicture mask = Keep(host().NewPicture(width, height));
    for (int y = 0; y < height; ++y) host().WriteMaskRow(mask, y, Row(y, width).data(), 4);
    return mask;
  }

  // The PNG of the rows loaded with `threads`; the image data is always
  // compressed on one thread, so equal rows give equal files.
  std::string Encode(RBInteger threads, REALpicture picture, REALpicture mask) {
    REALobject w = NewWriter();
    host().Set(w, kThreads, threads);
    Load load = GetParam().kind.load;
    bool palette = load == Load::Palette;
    if (palette) {
      std::vector<RBColor> colors;
      for (int i = 0; i < 256; ++i) colors.push_back(PaletteColor(i));
      EXPECT_TRUE(SetPaletteData(w, Colors(colors)));
    }
    if (palette) {
      EXPECT_TRUE(host().Call<bool>(w, kSetPalettePicture, picture));
    } else if (load == Load::Gray || load == Load::GrayMask) {
      EXPECT_TRUE(host().Call<bool>(w, kSetGrayPicture, picture, mask));
    } else {
      EXPECT_TRUE(host().Call<bool>(w, kSetRGBPicture, picture, mask));
    }
    host().Set(w, kThreads, RBInteger(1));
    EXPECT_TRUE(OpenMemory(w));
    EXPECT_TRUE(SetHeader(w));
    if (palette) {
      EXPECT_TRUE(SetPalette(w));
    }
    EXPECT_TRUE(WriteInfo(w));
    EXPECT_TRUE(WriteRows(w));
    EXPECT_TRUE(WriteEnd(w));
    EXPECT_EQ(EventTexts(w), std::vector<std::string>());
    return Finish(w);
  }

  void ExpectSameRows(int width, int height, std::initializer_list<RBInteger> counts) {
    Load load = GetParam().kind.load;
    REALpicture picture = MakePicture(width, height, load == Load::RGBOwnAlpha);
    REALpicture mask = load == Load::RGBMask || load == Load::GrayMask ? MakeMask(width, height) : nullptr;
    std::string one = Encode(1, picture, mask);
    pngtest::DecodedPng decoded = pngtest::DecodePng(one);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.rows.size(), size_t(height));
    for (RBInteger threads : counts) {
      EXPECT_TRUE(Encode(threads, picture, mask) == one) << threads << " threads";
    }
  }
};

// Automatic (as many as the machine and the size allow), uneven counts, and
// the most the writer starts.
TEST_P(WriterPictureBands, LargePictureGivesTheRowsOfOneThread) {
  ExpectSameRows(kWidth, kHeight, {0, 2, 7, 64});
}

// More threads asked for than there are rows: a band a row.
TEST_P(WriterPictureBands, MoreThreadsThanRows) { ExpectSameRows(5, 3, {0, 8}); }

std::vector<BandParam> BandParams() {
  std::vector<BandParam> params;
  for (const BandCase& c : kBandCases) {
    params.push_back({c, standin::HostKind::Desktop});
    params.push_back({c, standin::HostKind::Console});
  }
  return params;
}

INSTANTIATE_TEST_SUITE_P(Kinds, WriterPictureBands, ::testing::ValuesIn(BandParams()),
                         [](const ::testing::TestParamInfo<BandParam>& param) {
                           return std::string(param.param.kind.name) +
                                  (param.param.host == standin::HostKind::Desktop ? "Desktop" : "Console");
                         });

}  // namespace
}  // namespace writertest
