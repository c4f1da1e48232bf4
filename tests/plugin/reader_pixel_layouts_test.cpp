// ReadPicture stores every pixel in the layout of the picture the host
// made: the channel places and the fourth byte (255 in cairo surfaces, 0 —
// opaque — in libgd images) of each pixel format, with and without SwapRB, in rows long
// enough for the decoders' whole-row loops and their leftover pixels.
#include "reader_fixture.h"

using namespace readertest;

namespace {

struct LayoutCase {
  const char* name;
  standin::HostKind kind;
  int cairoFormat;  // of desktop pictures
  bool hasAlpha;
  uint8_t fourth;  // what SetPixel writes into the fourth byte
};
void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

const LayoutCase kLayouts[] = {
    {"CairoRGB24", standin::HostKind::Desktop, 1, false, 255},
    {"CairoARGB32", standin::HostKind::Desktop, 0, false, 255},
    {"CairoARGB32WithAlpha", standin::HostKind::Desktop, 0, true, 255},
    {"GdImage", standin::HostKind::Console, -1, false, 0},
    {"GdImageWithAlpha", standin::HostKind::Web, -1, true, 0},
};

class PixelLayoutTest : public ReaderTest, public ::testing::WithParamInterface<LayoutCase> {
 protected:
  standin::HostOptions HostOptions() override {
    standin::HostOptions options;
    options.kind = GetParam().kind;
    options.cairoFormat = GetParam().cairoFormat;
    options.newPictureHasAlpha = GetParam().hasAlpha;
    return options;
  }
};

TEST_P(PixelLayoutTest, EveryPixelAsSetPixelStoresIt) {
  const uint32_t width = 37, height = 3;
  for (bool alpha : {false, true}) {
    for (bool interlace : {false, true}) {
      for (bool swap : {false, true}) {
        SCOPED_TRACE(::testing::Message()
                     << "alpha " << alpha << " interlace " << interlace << " SwapRB " << swap);
        REALobject reader = Applied(PatternPNG(width, height, alpha, interlace));
        host().SetBoolean(reader, "SwapRB", swap);
        ASSERT_TRUE(ReadPicture(reader));
        REALpicture pict = host().GetObject(reader, "Pict");
        REALpicture mask = host().GetObject(reader, "Mask");
        ASSERT_NE(pict, nullptr);
        ASSERT_EQ(mask != nullptr, alpha);
        for (uint32_t y = 0; y < height; ++y) {
          for (uint32_t x = 0; x < width; ++x) {
            RGBA p = Pattern(x, y);
            standin::Pixel c = host().GetPixel(pict, x, y);
            EXPECT_EQ(c.red, swap ? p.blue : p.red) << x << "," << y;
            EXPECT_EQ(c.green, p.green) << x << "," << y;
            EXPECT_EQ(c.blue, swap ? p.red : p.blue) << x << "," << y;
            EXPECT_EQ(host().FourthByte(pict, x, y), GetParam().fourth) << x << "," << y;
            if (!mask) continue;
            const uint8_t v = static_cast<uint8_t>(255 - p.alpha);
            standin::Pixel m = host().GetPixel(mask, x, y);
            EXPECT_TRUE(m.red == v && m.green == v && m.blue == v) << x << "," << y;
            EXPECT_EQ(host().FourthByte(mask, x, y), GetParam().fourth) << x << "," << y;
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, PixelLayoutTest, ::testing::ValuesIn(kLayouts), CaseName());

}  // namespace
