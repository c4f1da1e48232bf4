// The editors' whole-row converters against the slow per-pixel cursor and
// against the stand-in's own view of each kind of picture: every layout,
// with and without the picture's own alpha channel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "picture/editor.h"
#include "picture_host_test.h"
#include "writer/writer.h"

using standin::DesktopPictures;
using standin::HostKind;

namespace {

// One pixel layout, named by the host kind, the style of its desktop pictures and the format
// details that style needs.
struct RowCase {
  const char* name;
  HostKind kind;
  DesktopPictures desktop;
  // 0 in the rows of other styles, where NewPicture passes 1 instead. In the CoreGraphics rows the
  // low bits are the alpha info and 0x2000 or 0x4000 the 32-bit little or big byte order, so
  // 0x4000 | 2 is alpha info 2 in big order.
  uint32_t alphaInfo;  // CoreGraphics-style only: the bitmap info, byte order included
  int cairoFormat;     // cairo only
  // Whether the picture itself has an alpha channel, which the layout does not tell: CG1 and
  // CG1Alpha share bitmap info 1 and differ only here.
  bool hasAlpha;
};

// The size is public because Pattern, a free function, uses it. A width of 37 leaves 5 pixels over
// after blocks of 8 or 16, and 1 after blocks of 4, so the tail of a vector loop is run as well.
class PictureRowsTest : public PictureHostTest, public ::testing::WithParamInterface<RowCase> {
 public:
  // Odd widths leave pixels after the vector loops' blocks.
  static constexpr int kWidth = 37, kHeight = 3;

 protected:
  standin::HostOptions HostOptions() override {
    standin::HostOptions options;
    options.kind = GetParam().kind;
    options.desktopPictures = GetParam().desktop;
    options.cairoFormat = GetParam().cairoFormat;
    return options;
  }
  // The caller releases the picture, and must do so before TearDown, which reports references
  // still held.
  REALpicture NewPicture() {
    return host().NewPicture(kWidth, kHeight, GetParam().alphaInfo ? GetParam().alphaInfo : 1,
                             GetParam().hasAlpha);
  }
};

// Every alpha from clear to opaque, and colours that premultiplying changes.
std::vector<uint8_t> Pattern() {
  std::vector<uint8_t> rgba;
  for (int y = 0; y < PictureRowsTest::kHeight; ++y) {
    for (int x = 0; x < PictureRowsTest::kWidth; ++x) {
      // The pixel's number across the whole picture, so rows differ from each other and a
      // converter that reads the wrong row is noticed. Pixel 2 becomes 14, 249, 58 with alpha 74.
      // The casts wrap modulo 256: pixel 86 has green 255 - 258 = -3, stored as 253.
      int i = y * PictureRowsTest::kWidth + x;
      rgba.insert(rgba.end(), {uint8_t(i * 7), uint8_t(255 - i * 3), uint8_t(i * 29 + y),
                               uint8_t(i % 5 == 0   ? 255
                                       : i % 5 == 1 ? 0
                                                    : i * 37)});
    }
  }
  return rgba;
}

TEST_P(PictureRowsTest, ReadRowsAgreeWithTheCursorAndTheHost) {
  if (GetParam().desktop == standin::DesktopPictures::Cairo && !standin::kHasCairoPictures)
    GTEST_SKIP() << "cairo pictures (Linux desktop, kind 12) are not this target's";
  const int w = kWidth;
  REALpicture picture = NewPicture();
  ASSERT_NE(picture, nullptr);
  std::vector<uint8_t> pattern = Pattern();
  // Filled by the host and not by a PictureWriter, so a mistake shared by the plugin's writer and
  // reader cannot cancel itself out.
  for (int y = 0; y < kHeight; ++y) host().WriteRow(picture, y, &pattern[size_t(y) * w * 4], 4);
  {
    // The block closes the reader, and with it the lock, before the picture is released.
    PictureReader reader;
    ASSERT_TRUE(reader.GetPictureEditor(picture, true, false));
    EXPECT_EQ(reader.hasAlphaChannel, GetParam().hasAlpha);
    for (int y = 0; y < kHeight; ++y) {
      std::vector<uint8_t> host4(w * 4), rgba(w * 4), own(w * 4), rgb(w * 3), cursor(w * 3);
      host().ReadRow(picture, y, host4.data(), 4);
      // With true the row comes with the picture's own alpha and colours un-premultiplied, as the
      // host reports them. With false, below, it has the stored colours and alpha 255.
      reader.ReadRowRGBA(y, own.data(), w, true);
      EXPECT_EQ(own, host4) << "row " << y;
      reader.ReadRowRGBA(y, rgba.data(), w, false);
      reader.ReadRowRGB(y, rgb.data(), w);
      // GetPixel moves on by one pixel at each call, so the cursor is set once a row and then read
      // in step with x.
      reader.SetRow(y);
      for (int x = 0; x < w; ++x) {
        reader.GetPixel(cursor[x * 3], cursor[x * 3 + 1], cursor[x * 3 + 2]);
        EXPECT_EQ(rgba[x * 4 + 3], 255);
        for (int c = 0; c < 3; ++c) {
          // Without its alpha, the colours as stored: what the cursor reads.
          EXPECT_EQ(rgba[x * 4 + c], cursor[x * 3 + c]) << x << "," << y;
          // Compared with the host and not with the cursor, because ReadRowRGB un-premultiplies.
          // In a premultiplied layout a red of 14 at alpha 74 is stored as about 4: the cursor
          // gives 4, this row about 14. The two agree only without an alpha channel, as checked
          // below.
          EXPECT_EQ(rgb[x * 3 + c], host4[x * 4 + c]) << x << "," << y;
        }
      }
      if (!GetParam().hasAlpha) {
        EXPECT_EQ(rgb, cursor) << "row " << y;
      }
      // Filled with 1 to show what is written. 36 pixels at a step of 2 fill the even places 0 to
      // 70, so place 72 must still hold 1.
      std::vector<uint8_t> alpha(w * 2, 1);
      reader.ReadMaskAlpha(y, alpha.data(), w - 1, 2);
      // A mask is read from its red value alone and inverted: black (0) is opaque, 255, and white
      // is clear, 0.
      for (int x = 0; x < w - 1; ++x) EXPECT_EQ(alpha[x * 2], 255 - cursor[x * 3]) << x;
      EXPECT_EQ(alpha[(w - 1) * 2], 1);  // count pixels, no more
    }
  }
  host().Release(picture);
}

TEST_P(PictureRowsTest, WrittenRowsAreWhatSetPixelWrites) {
  if (GetParam().desktop == standin::DesktopPictures::Cairo && !standin::kHasCairoPictures)
    GTEST_SKIP() << "cairo pictures (Linux desktop, kind 12) are not this target's";
  const int w = kWidth;
  std::vector<uint8_t> pattern = Pattern();
  for (bool swap : {false, true}) {
    // New pictures for each order, so nothing written in the first pass can make the second one
    // agree.
    REALpicture rows = NewPicture(), pixels = NewPicture(), maskRows = NewPicture(),
                maskPixels = NewPicture();
    {
      PictureWriter byRow, byPixel, maskByRow, maskByPixel;
      ASSERT_TRUE(byRow.GetPictureEditor(rows, false, true));
      ASSERT_TRUE(byPixel.GetPictureEditor(pixels, false, true));
      ASSERT_TRUE(maskByRow.GetPictureEditor(maskRows, false, true));
      ASSERT_TRUE(maskByPixel.GetPictureEditor(maskPixels, false, true));
      for (int y = 0; y < kHeight; ++y) {
        const uint8_t* in = &pattern[size_t(y) * w * 4];
        // The input has four bytes a pixel and the fourth is not written as colour. With swap the
        // first and third change places, as the SetPixel call below does by hand.
        byRow.WriteRowRGB(y, in, w, swap);
        maskByRow.WriteMaskRow(y, in, w);
        byPixel.SetRow(y);
        maskByPixel.SetRow(y);
        for (int x = 0; x < w; ++x) {
          const uint8_t* p = in + x * 4;
          byPixel.SetPixel(swap ? p[2] : p[0], p[1], swap ? p[0] : p[2]);
          // Masks are dark where the picture is opaque: alpha 255 is written as 0, alpha 74 as
          // 181, in all three channels.
          uint8_t v = uint8_t(255 - p[3]);
          maskByPixel.SetPixel(v, v, v);
        }
      }
    }
    // The writers are closed by now, so the host sees finished pictures.
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < w; ++x) {
        for (auto [a, b] : {std::pair{rows, pixels}, std::pair{maskRows, maskPixels}}) {
          standin::Pixel p = host().GetPixel(a, x, y), q = host().GetPixel(b, x, y);
          EXPECT_TRUE(p.red == q.red && p.green == q.green && p.blue == q.blue) << x << "," << y;
          // The colours alone would not show a row loop that fills the spare or alpha byte
          // differently from SetPixel.
          EXPECT_EQ(host().FourthByte(a, x, y), host().FourthByte(b, x, y)) << x << "," << y;
        }
      }
    }
    for (REALpicture p : {rows, pixels, maskRows, maskPixels}) host().Release(p);
  }
}

// Written with its alpha, a picture gives it back: exactly where it is
// opaque or clear, within rounding (premultiplied, or libgd's 7 bits) where
// it is in between.
TEST_P(PictureRowsTest, RowsWithAlphaComeBack) {
  if (GetParam().desktop == standin::DesktopPictures::Cairo && !standin::kHasCairoPictures)
    GTEST_SKIP() << "cairo pictures (Linux desktop, kind 12) are not this target's";
  const int w = kWidth;
  std::vector<uint8_t> pattern = Pattern();
  REALpicture picture = NewPicture();
  {
    PictureWriter writer;
    ASSERT_TRUE(writer.GetPictureEditor(picture, false, true));
    for (int y = 0; y < kHeight; ++y) writer.WriteRowRGBA(y, &pattern[size_t(y) * w * 4], w);
  }
  std::vector<uint8_t> all(size_t(w) * kHeight * 4);
  {
    PictureReader reader;
    ASSERT_TRUE(reader.GetPictureEditor(picture, true, false));
    for (int y = 0; y < kHeight; ++y) reader.ReadRowRGBA(y, &all[size_t(y) * w * 4], w, true);
  }
  host().Release(picture);
  for (int y = 0; y < kHeight; ++y) {
    const uint8_t* out = &all[size_t(y) * w * 4];
    for (int x = 0; x < w; ++x) {
      const uint8_t* in = &pattern[(size_t(y) * w + x) * 4];
      const uint8_t* got = &out[x * 4];
      // Such a picture drops the alpha on writing but keeps the colours as given, even under alpha
      // 0, so they must come back exactly.
      if (!GetParam().hasAlpha) {
        EXPECT_EQ(got[3], 255);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(got[c], in[c]) << x << "," << y;
        continue;
      }
      const bool exact = in[3] == 255 || in[3] == 0;
      // Seven bits hold 128 of the 256 alpha values, so a value in between may come back one off.
      EXPECT_NEAR(got[3], in[3], exact ? 0 : 1) << x << "," << y;
      if (in[3] == 0) continue;  // no colour survives in a clear pixel
      // At alpha a, one premultiplied step is worth 255 / a. At 64 that is about 4, a rounding
      // error of 2 and within the 3 allowed below; at 20 it is nearly 13, an error of 6.
      if (in[3] < 64) continue;  // premultiplied: few colour steps left
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], in[c], in[3] == 255 ? 0 : 3) << x << "," << y;
    }
  }
}

const auto CG = DesktopPictures::CoreGraphics;
const auto Cairo = DesktopPictures::Cairo;
const auto D2D = DesktopPictures::Direct2D;
// The console and web rows name CG only to fill the field: their pictures are libgd rasters.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PictureRowsTest,
    ::testing::Values(RowCase{"CG1", HostKind::Desktop, CG, 1, -1, false},
                      RowCase{"CG2", HostKind::Desktop, CG, 2, -1, false},
                      RowCase{"CG3", HostKind::Desktop, CG, 3, -1, false},
                      RowCase{"CG4", HostKind::Desktop, CG, 4, -1, false},
                      RowCase{"CG5", HostKind::Desktop, CG, 5, -1, false},
                      RowCase{"CG6", HostKind::Desktop, CG, 6, -1, false},
                      RowCase{"CG1Alpha", HostKind::Desktop, CG, 1, -1, true},
                      RowCase{"CG2Alpha", HostKind::Desktop, CG, 2, -1, true},
                      RowCase{"CG1Big", HostKind::Desktop, CG, 0x4000 | 1, -1, false},
                      RowCase{"CG2BigAlpha", HostKind::Desktop, CG, 0x4000 | 2, -1, true},
                      RowCase{"CG6Big", HostKind::Desktop, CG, 0x4000 | 6, -1, false},
                      RowCase{"CG1Little", HostKind::Desktop, CG, 0x2000 | 1, -1, false},
                      RowCase{"CG2Little", HostKind::Desktop, CG, 0x2000 | 2, -1, false},
                      RowCase{"CG3Little", HostKind::Desktop, CG, 0x2000 | 3, -1, false},
                      RowCase{"CG4Little", HostKind::Desktop, CG, 0x2000 | 4, -1, false},
                      RowCase{"CG5Little", HostKind::Desktop, CG, 0x2000 | 5, -1, false},
                      RowCase{"CG6Little", HostKind::Desktop, CG, 0x2000 | 6, -1, false},
                      RowCase{"CG1LittleAlpha", HostKind::Desktop, CG, 0x2000 | 1, -1, true},
                      RowCase{"CG2LittleAlpha", HostKind::Desktop, CG, 0x2000 | 2, -1, true},
                      RowCase{"CairoRGB24", HostKind::Desktop, Cairo, 0, 1, false},
                      RowCase{"CairoARGB32", HostKind::Desktop, Cairo, 0, 0, false},
                      RowCase{"CairoARGB32Alpha", HostKind::Desktop, Cairo, 0, 0, true},
                      RowCase{"Direct2D", HostKind::Desktop, D2D, 0, -1, false},
                      RowCase{"Direct2DAlpha", HostKind::Desktop, D2D, 0, -1, true},
                      RowCase{"Console", HostKind::Console, CG, 0, -1, false},
                      RowCase{"ConsoleAlpha", HostKind::Console, CG, 0, -1, true},
                      RowCase{"WebAlpha", HostKind::Web, CG, 0, -1, true}),
    [](const ::testing::TestParamInfo<RowCase>& p) { return std::string(p.param.name); });

}  // namespace

namespace {

// The writer's picture loaders on every desktop platform's pictures: a
// picture with an alpha channel and no mask gives RGBA (or grey and alpha)
// rows with its own alpha, colours un-premultiplied; without an alpha
// channel, RGB.
TEST_P(PictureRowsTest, WriterTakesThePicturesOwnAlpha) {
  if (GetParam().desktop == standin::DesktopPictures::Cairo && !standin::kHasCairoPictures)
    GTEST_SKIP() << "cairo pictures (Linux desktop, kind 12) are not this target's";
  const int w = kWidth;
  std::vector<uint8_t> pattern = Pattern();
  REALpicture picture = NewPicture();
  for (int y = 0; y < kHeight; ++y) host().WriteRow(picture, y, &pattern[size_t(y) * w * 4], 4);
  std::vector<uint8_t> expected(size_t(w) * 4);
  // Emptied by the braces, so the first load finds no rows to replace. The grey load below then
  // runs on a writer that still holds the RGB ones.
  PNGWriter writer{};
  ASSERT_TRUE(LoadRGBPictureToRowPointers(writer, picture, nullptr));
  // PNG colour types: 6 is RGBA and 2 RGB; for the grey load below, 4 is grey with alpha and 0
  // plain grey.
  EXPECT_EQ(writer.Type, GetParam().hasAlpha ? 6 : 2);
  EXPECT_EQ(writer.bpc, GetParam().hasAlpha ? 4 : 3);
  for (int y = 0; y < kHeight; ++y) {
    host().ReadRow(picture, y, expected.data(), GetParam().hasAlpha ? 4 : 3);
    // bpc counts bytes a pixel here, so 37 * 4 = 148 bytes are compared, or 111 without alpha; the
    // rest of expected is unused then.
    EXPECT_EQ(0, std::memcmp(writer.Rows[y], expected.data(), size_t(w) * writer.bpc)) << "row " << y;
  }
  ASSERT_TRUE(LoadGrayPictureToRowPointers(writer, picture, nullptr));
  EXPECT_EQ(writer.Type, GetParam().hasAlpha ? 4 : 0);
  ReleaseRows(writer);
  host().Release(picture);
}

}  // namespace
