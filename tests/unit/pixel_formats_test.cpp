// Every code a host can describe a picture's pixels with: the layouts the
// editors take come back as written; every other code is refused, the
// picture unlocked and unwritten, never taken for some other layout.
#include <gtest/gtest.h>

#include <string>

#include "host_fixture.h"
#include "picture/editor.h"
#include "picture_host_test.h"
#include "picture_util.h"

namespace {

using standin::HostKind;

// The CoreGraphics codes a bitmap context of 8-bit channels in one 32-bit
// word has, as its documentation lists them: alpha info 1 to 6 (the picture
// with an alpha channel only premultiplied, 1 and 2), in the default,
// 32-bit big-endian or 32-bit little-endian byte order.
bool Accepted(uint32_t alphaInfo, uint32_t byteOrder, bool hasAlpha) {
  const bool order = byteOrder == 0 || byteOrder == 0x2000 || byteOrder == 0x4000;
  const bool info = hasAlpha ? alphaInfo == 1 || alphaInfo == 2 : alphaInfo >= 1 && alphaInfo <= 6;
  return order && info;
}

class PixelFormatCodesTest : public PictureHostTest {
 protected:
  standin::HostOptions HostOptions() override {
    standin::HostOptions options;
    options.desktopPictures = standin::DesktopPictures::CoreGraphics;
    options.newPictureAlphaInfo = 0;  // so that bitmap info 0 itself can be asked for
    return options;
  }

  // Writes a pattern through the editor; what the host then holds, or ""
  // when the editor refused the picture (then left as it was).
  std::string WriteAndRead(REALpicture picture, int w, int h) {
    const picture_util::Rgba before = picture_util::ReadRgba(host(), picture);
    const picture_util::Rgba pattern = picture_util::Opaque(picture_util::TestPattern(w, h));
    {
      PictureWriter writer;
      if (!writer.GetPictureEditor(picture, false, true)) {
        EXPECT_FALSE(host().IsLocked(picture));
        EXPECT_EQ(host().RefCount(picture), 1);
        EXPECT_EQ(picture_util::FirstDifference(before, picture_util::ReadRgba(host(), picture), w), "");
        return "";
      }
      for (int y = 0; y < h; ++y) {
        writer.WriteRowRGB(y, &pattern[size_t(y) * w * 4], w, false);
      }
    }
    EXPECT_FALSE(host().IsLocked(picture));
    return "written, " + picture_util::FirstDifference(pattern, picture_util::ReadRgba(host(), picture), w);
  }
};

TEST_F(PixelFormatCodesTest, EveryCoreGraphicsCodeIsTakenOrRefusedAsDocumented) {
  const int w = 3, h = 2;
  for (bool hasAlpha : {false, true}) {
    for (uint32_t byteOrder = 0; byteOrder <= 0x7000; byteOrder += 0x1000) {
      for (uint32_t alphaInfo = 0; alphaInfo < 32; ++alphaInfo) {
        for (uint32_t floats : {0u, 0x100u}) {
          const uint32_t info = byteOrder | floats | alphaInfo;
          REALpicture picture = host().NewPicture(w, h, info, hasAlpha);
          ASSERT_NE(picture, nullptr);
          const bool taken = floats == 0 && Accepted(alphaInfo, byteOrder, hasAlpha);
          EXPECT_EQ(WriteAndRead(picture, w, h), taken ? "written, " : "")
              << "bitmap info 0x" << std::hex << info << (hasAlpha ? " with alpha" : "");
          host().Release(picture);
        }
      }
    }
  }
}

class CairoFormatCodesTest : public PixelFormatCodesTest, public ::testing::WithParamInterface<int> {
 protected:
  standin::HostOptions HostOptions() override {
    standin::HostOptions options;
    options.desktopPictures = standin::DesktopPictures::Cairo;
    options.cairoFormat = GetParam();
    return options;
  }
};

// cairo's ARGB32 (0) and RGB24 (1) are taken; A8, A1, RGB16_565 and RGB30
// have no 4-byte pixels of 8-bit channels.
TEST_P(CairoFormatCodesTest, OnlyTheFourByteFormatsAreTaken) {
  if (!standin::kHasCairoPictures)
    GTEST_SKIP() << "cairo pictures (Linux desktop, kind 12) are not this target's";
  const int w = 3, h = 2;
  for (bool hasAlpha : {false, true}) {
    REALpicture picture = host().NewPicture(w, h, 0, hasAlpha);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(WriteAndRead(picture, w, h), GetParam() <= 1 ? "written, " : "")
        << (hasAlpha ? "with alpha" : "");
    host().Release(picture);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, CairoFormatCodesTest, ::testing::Values(0, 1, 2, 3, 4, 5));

}  // namespace
