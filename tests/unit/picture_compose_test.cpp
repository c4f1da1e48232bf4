/*
 * Checks how CreatePictureWithMask joins a picture and a mask into one result, and who owns that
 * result. The parameterized tests run on desktop, console and web hosts and cover nil arguments, a
 * failed allocation and the normal case, where colours and alpha are read back through the
 * result's own mask. A second fixture turns DrawPicture off on a console host, which leaves only
 * the raw copy between rasters of equal size. Reference counts are compared throughout the first
 * group, because the caller has to release the result as well as its arguments.
 */
#include <gtest/gtest.h>

#include <string>

#include "picture/compose.h"
#include "picture_host_test.h"
#include "picture_util.h"

using picture_util::Rgba;
using standin::HostKind;

namespace {

class ComposeTest : public PictureHostTest, public ::testing::WithParamInterface<HostKind> {
 protected:
  standin::HostOptions HostOptions() override {
    standin::HostOptions options;
    options.kind = GetParam();
    return options;
  }
};

TEST_P(ComposeTest, NilPictureGivesNil) {
  REALpicture mask = host().NewPicture(2, 2);
  EXPECT_EQ(CreatePictureWithMask(nullptr, mask, 2, 2), nullptr);
  EXPECT_EQ(CreatePictureWithMask(nullptr, nullptr, 2, 2), nullptr);
  EXPECT_EQ(host().RefCount(mask), 1);
  host().Release(mask);
}

TEST_P(ComposeTest, NilMaskGivesThePictureItself) {
  REALpicture picture = host().NewPicture(3, 2);
  REALpicture result = CreatePictureWithMask(picture, nullptr, 3, 2);
  EXPECT_EQ(result, picture);
  // The result is the same object with one more reference, so the caller releases it just as it
  // would a new picture.
  EXPECT_EQ(host().RefCount(picture), 2);
  host().Release(result);
  host().Release(picture);
}

TEST_P(ComposeTest, NewPictureCarriesTheMask) {
  const int w = 5, h = 3;
  // The pattern is not passed through Opaque here, since its alpha is what the mask has to carry.
  Rgba pattern = picture_util::TestPattern(w, h, 17);
  REALpicture picture = picture_util::NewPictureFromRgba(host(), pattern, w, h);
  REALpicture mask = picture_util::NewMaskFromRgba(host(), pattern, w, h);

  REALpicture result = CreatePictureWithMask(picture, mask, w, h);
  ASSERT_NE(result, nullptr);
  EXPECT_NE(result, picture);
  EXPECT_EQ(host().Width(result), w);
  EXPECT_EQ(host().Height(result), h);
  EXPECT_EQ(host().RefCount(result), 1);
  EXPECT_EQ(host().RefCount(picture), 1);
  EXPECT_EQ(host().RefCount(mask), 1);
  // Reading through the result's own mask compares colours and alpha together. Reading through the
  // argument mask instead would hide a result whose mask was never filled.
  REALpicture own = host().MaskOf(result);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(picture_util::FirstDifference(pattern, picture_util::ReadRgba(host(), result, own), w), "");
  // The arguments are left as they were.
  EXPECT_EQ(picture_util::FirstDifference(pattern, picture_util::ReadRgba(host(), picture, mask), w), "");
  host().Release(result);
  host().Release(picture);
  host().Release(mask);
}

TEST_P(ComposeTest, NoNewPictureGivesNil) {
  REALpicture picture = host().NewPicture(2, 2);
  REALpicture mask = host().NewPicture(2, 2);
  // Set after both arguments exist, so that the allocation to fail is the first one
  // CreatePictureWithMask makes. The 0 below ends the failure before the clean-up.
  host().FailAllocationAt(1);
  EXPECT_EQ(CreatePictureWithMask(picture, mask, 2, 2), nullptr);
  host().FailAllocationAt(0);
  EXPECT_EQ(host().RefCount(picture), 1);
  EXPECT_EQ(host().RefCount(mask), 1);
  host().Release(picture);
  host().Release(mask);
}

INSTANTIATE_TEST_SUITE_P(Hosts, ComposeTest,
                         ::testing::Values(HostKind::Desktop, HostKind::Console, HostKind::Web),
                         HostKindName);

// Without DrawPicture the host rasters of a console host are copied raw,
// but only at the requested size.
class ComposeWithoutDrawPictureTest : public PictureHostTest {
 protected:
  standin::HostOptions HostOptions() override {
    standin::HostOptions options;
    options.kind = HostKind::Console;
    return options;
  }
  // The base class sets up first, because the entry is disabled on the host that it provides.
  void SetUp() override {
    PictureHostTest::SetUp();
    host().DisableEntry(kDrawPictureDeclaration);
  }
};

TEST_F(ComposeWithoutDrawPictureTest, RastersOfTheRequestedSizeAreCopiedRaw) {
  const int w = 4, h = 4;
  Rgba pattern = picture_util::TestPattern(w, h, 3);
  REALpicture picture = picture_util::NewPictureFromRgba(host(), pattern, w, h);
  REALpicture mask = picture_util::NewMaskFromRgba(host(), pattern, w, h);
  REALpicture result = CreatePictureWithMask(picture, mask, w, h);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(picture_util::FirstDifference(pattern,
                                          picture_util::ReadRgba(host(), result, host().MaskOf(result)), w),
            "");
  host().Release(result);
  host().Release(picture);
  host().Release(mask);
}

TEST_F(ComposeWithoutDrawPictureTest, OtherSizesAreNotDrawn) {
  Rgba pattern = picture_util::TestPattern(6, 6, 5);
  REALpicture picture = picture_util::NewPictureFromRgba(host(), pattern, 6, 6);
  REALpicture mask = picture_util::NewMaskFromRgba(host(), pattern, 6, 6);
  REALpicture fresh = host().NewPicture(4, 4);
  // This is the expected content of the result: a picture of the requested 4 x 4 is still
  // returned, but a raw copy from 6 x 6 is refused and no drawing is available, so its pixels stay
  // those of a fresh picture.
  Rgba untouched = picture_util::ReadRgba(host(), fresh, host().MaskOf(fresh, true));

  REALpicture result = CreatePictureWithMask(picture, mask, 4, 4);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(host().Width(result), 4);
  EXPECT_EQ(picture_util::ReadRgba(host(), result, host().MaskOf(result)), untouched);
  host().Release(result);
  host().Release(fresh);
  host().Release(picture);
  host().Release(mask);
}

}  // namespace
