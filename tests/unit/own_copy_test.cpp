/*
 * Checks when OwnCopy copies one host picture's raster raw into another, when it refuses, and what
 * state it leaves behind. The tests fill a source with a known pattern, call OwnCopy and read the
 * destination back as RGBA to compare. A console host serves the copies that must succeed, and
 * desktop pictures show that a picture without a host raster is refused. Whether it copies or
 * refuses, both pictures must end up unlocked.
 */
#include <gtest/gtest.h>

#include "picture/editor.h"
#include "picture_host_test.h"
#include "picture_util.h"

using picture_util::Rgba;

namespace {

class OwnCopyTest : public PictureHostTest {
 protected:
  standin::HostOptions HostOptions() override {
    standin::HostOptions options;
    options.kind = standin::HostKind::Console;
    return options;
  }
};

TEST_F(OwnCopyTest, CopiesTheWholeRasterWhateverTheSizeArguments) {
  const int w = 5, h = 4;
  Rgba pattern = picture_util::Opaque(picture_util::TestPattern(w, h, 9));
  REALpicture source = picture_util::NewPictureFromRgba(host(), pattern, w, h);
  // The raster is 5 x 4, so 1 is smaller than it, 5 matches only its width and 100 exceeds it.
  // Target and source sizes are equal in each round, so no scaling is asked for and all 20 pixels
  // must arrive.
  for (RBInteger size : {RBInteger{1}, RBInteger{5}, RBInteger{100}}) {
    REALpicture destination = host().NewPicture(w, h);
    EXPECT_TRUE(OwnCopy(destination, source, size, size, size, size));
    EXPECT_EQ(picture_util::FirstDifference(pattern, picture_util::ReadRgba(host(), destination), w), "");
    EXPECT_FALSE(host().IsLocked(source));
    EXPECT_FALSE(host().IsLocked(destination));
    // Only the picture that was written has its cache cleared, and just once.
    EXPECT_EQ(host().ClearCacheCount(destination), 1);
    EXPECT_EQ(host().ClearCacheCount(source), 0);
    host().Release(destination);
  }
  host().Release(source);
}

// No scaling, and no partial copy: the destination stays as it was.
TEST_F(OwnCopyTest, RefusesScalingAndUnequalRasters) {
  Rgba pattern = picture_util::Opaque(picture_util::TestPattern(4, 4));
  REALpicture source = picture_util::NewPictureFromRgba(host(), pattern, 4, 4);
  struct Case {
    const char* name;
    int destinationWidth, destinationHeight;
    RBInteger w, h, sw, sh;
  };
  // The first two cases have equal rasters but ask for 4 out of 2 or 3, which is scaling. The last
  // two ask for no scaling and must fail on the unequal rasters alone.
  for (const Case& c :
       {Case{"sw differs", 4, 4, 4, 4, 2, 4}, Case{"sh differs", 4, 4, 4, 4, 4, 3},
        Case{"narrower raster", 3, 4, 4, 4, 4, 4}, Case{"shorter raster", 4, 3, 4, 4, 4, 4}}) {
    SCOPED_TRACE(c.name);
    REALpicture destination = host().NewPicture(c.destinationWidth, c.destinationHeight);
    Rgba before = picture_util::ReadRgba(host(), destination);
    EXPECT_FALSE(OwnCopy(destination, source, c.w, c.h, c.sw, c.sh));
    EXPECT_EQ(picture_util::ReadRgba(host(), destination), before);
    EXPECT_FALSE(host().IsLocked(source));
    EXPECT_FALSE(host().IsLocked(destination));
    host().Release(destination);
  }
  host().Release(source);
}

TEST_F(OwnCopyTest, NilPictureGivesFalse) {
  REALpicture picture = host().NewPicture(2, 2);
  EXPECT_FALSE(OwnCopy(nullptr, picture, 2, 2, 2, 2));
  EXPECT_FALSE(OwnCopy(picture, nullptr, 2, 2, 2, 2));
  // A refused call must not keep a reference to the picture it was given.
  EXPECT_EQ(host().RefCount(picture), 1);
  host().Release(picture);
}

// Desktop pictures are no host rasters: nothing to copy raw.
class OwnCopyDesktopTest : public PictureHostTest {};

TEST_F(OwnCopyDesktopTest, DesktopPicturesAreNotCopied) {
  REALpicture source =
      picture_util::NewPictureFromRgba(host(), picture_util::Opaque(picture_util::TestPattern(3, 3)), 3, 3);
  REALpicture destination = host().NewPicture(3, 3);
  Rgba before = picture_util::ReadRgba(host(), destination);
  EXPECT_FALSE(OwnCopy(destination, source, 3, 3, 3, 3));
  EXPECT_EQ(picture_util::ReadRgba(host(), destination), before);
  EXPECT_FALSE(host().IsLocked(source));
  EXPECT_FALSE(host().IsLocked(destination));
  host().Release(source);
  host().Release(destination);
}

}  // namespace
