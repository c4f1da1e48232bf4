// Descriptions and records that the editors must not trust: each is refused,
// and the picture is unlocked again with no reference held.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "host_fixture.h"
#include "picture/editor.h"
#include "picture/gd_image.h"
#include "picture_host_test.h"
#include "picture_spy.h"
#include "records.h"

namespace {

using Tamper = void (*)(REALpictureDescription*);

// The plugin reads these copies in place of the host's records.
using BitmapContextRecord = standin::records::BitmapContext;
// Globals, because the description still points at them after the tamper function has returned,
// for as long as the editor reads the picture. One of each is enough: a case opens a single
// editor, and the next call overwrites the copy.
GdImage gRaster;
BitmapContextRecord gContext;

// Copies the host's record, points the description at the copy and returns the copy for the case
// to spoil, so the host's own record stays whole for the unlock and the final checks. The copy is
// shallow: its row table is still the host's. The description must hold a libgd record, since data
// is read without a null check.
GdImage* Raster(REALpictureDescription* d) {
  gRaster = *static_cast<GdImage*>(d->data);
  d->data = &gRaster;
  return &gRaster;
}
// The same for a desktop bitmap context. It fits only cases with CoreGraphics-style pictures: the
// cairo and Direct2D descriptions hold something else in data, so their cases change the
// description alone.
BitmapContextRecord* Context(REALpictureDescription* d) {
  gContext = *static_cast<BitmapContextRecord*>(d->data);
  d->data = &gContext;
  return &gContext;
}

// One way of spoiling a locked picture, and whether the editor should still take it. The last two
// members have defaults, so the CoreGraphics and libgd rows can leave them out.
struct RecordCase {
  const char* name;
  standin::HostKind kind;
  // Works on the description the host has filled in, before the editor checks it. A plain function
  // pointer, so the lambdas in the table cannot capture anything.
  Tamper tamper;
  bool accepted;
  // Matters to desktop hosts. The console rows keep the default, as their pictures are libgd
  // rasters whatever stands here.
  standin::DesktopPictures desktop = standin::DesktopPictures::CoreGraphics;
  int cairoFormat = -1;
};

// GoogleTest finds this overload by the argument's type and prints the case name in failure
// messages; without it, it would dump the bytes of the struct.
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class PictureRecordCheckTest : public PictureHostTest, public ::testing::WithParamInterface<RecordCase> {
 protected:
  standin::HostOptions HostOptions() override {
    standin::HostOptions options;
    options.kind = GetParam().kind;
    options.desktopPictures = GetParam().desktop;
    options.cairoFormat = GetParam().cairoFormat;
    return options;
  }
};

TEST_P(PictureRecordCheckTest, UntrustworthyRecordsAreRefused) {
  // Skipped out here because GTEST_SKIP returns from the function it stands in: inside the lambda
  // it would leave only the lambda.
  if (GetParam().desktop == standin::DesktopPictures::Cairo && !standin::kHasCairoPictures)
    GTEST_SKIP() << "cairo pictures (Linux desktop, kind 12) are not this target's";
  RunInFreshProcess([this] {
    const RecordCase& c = GetParam();
    picture_spy::Install(host());
    // Set before the editor is opened, since the lock made by GetPictureEditor is the one to be
    // spoiled.
    picture_spy::Spy().tamper = c.tamper;
    REALpicture picture = host().NewPicture(4, 3);
    {
      PictureWriter writer;
      EXPECT_EQ(writer.GetPictureEditor(picture, false, true), c.accepted);
      // Checked while the writer is still alive: a refusing GetPictureEditor must itself unlock
      // the picture, drop its reference and clear its pointers. After the block the destructor
      // could have done it and hidden a leak.
      if (!c.accepted) {
        EXPECT_EQ(writer.picture, nullptr);
        EXPECT_EQ(writer.cursor, nullptr);
        EXPECT_FALSE(host().IsLocked(picture));
        // The one reference left is the test's own, from NewPicture.
        EXPECT_EQ(host().RefCount(picture), 1);
      }
    }
    // For an accepted picture this is where the destructor is tested: the writer is gone, so its
    // lock and its reference must be gone too. For a refused one it shows that the destructor did
    // not release a second time.
    EXPECT_FALSE(host().IsLocked(picture));
    EXPECT_EQ(host().RefCount(picture), 1);
    host().Release(picture);
    FinishHost();
  });
}

std::string RecordCaseName(const ::testing::TestParamInfo<RecordCase>& info) { return info.param.name; }

using standin::DesktopPictures;
using standin::HostKind;
// Leaves the description alone, for cases where the surface format or the picture kind is itself
// what is tested.
void AsGiven(REALpictureDescription*) {}

// The accepted rows are the controls. DesktopAsGiven and ConsoleAsGiven pass through the copying
// helpers without a change, which shows that a copied record is not itself a reason to refuse. The
// refusals cover the description (kind, data, size) and the record behind it. In WiderThanRecord,
// for example, the description claims one pixel more than sx, so a reader that believed it would
// run past the end of each row.
INSTANTIATE_TEST_SUITE_P(Records, PictureRecordCheckTest,
                         ::testing::
                             Values(
                                 RecordCase{"DesktopAsGiven", HostKind::Desktop,
                                            [](REALpictureDescription* d) { Context(d); }, true},
                                 RecordCase{"DesktopWrongKind", HostKind::Desktop,
                                            [](REALpictureDescription* d) {
                                              // The data still points at a bitmap context, so an
                                              // editor that went by the kind alone would read that
                                              // context as a libgd image. It has to compare the
                                              // kind with the one it asked for.
                                              d->kind = 10; /* libgd */
                                            },
                                            false},
                                 RecordCase{"DesktopNoContext", HostKind::Desktop,
                                            [](REALpictureDescription* d) { d->data = nullptr; }, false},
                                 RecordCase{"AlphaInfo0", HostKind::Desktop,
                                            [](REALpictureDescription* d) { Context(d)->bitmapInfo = 0; },
                                            false},
                                 RecordCase{"AlphaInfo7", HostKind::Desktop,
                                            [](REALpictureDescription* d) { Context(d)->bitmapInfo = 7; },
                                            false},
                                 // The bitmap info holds the byte order beside the alpha info: 32-bit
                                 // orders are read, 16-bit ones, float channels and alpha infos past
                                 // CoreGraphics' are refused.
                                 RecordCase{
                                     "AlphaInfoHighBits", HostKind::Desktop,
                                     [](REALpictureDescription* d) { Context(d)->bitmapInfo = 0x2000 | 5; },
                                     true},
                                 RecordCase{
                                     "ByteOrder32Big", HostKind::Desktop,
                                     [](REALpictureDescription* d) { Context(d)->bitmapInfo = 0x4000 | 5; },
                                     true},
                                 RecordCase{
                                     "ByteOrder16Little", HostKind::Desktop,
                                     [](REALpictureDescription* d) { Context(d)->bitmapInfo = 0x1000 | 5; },
                                     false},
                                 RecordCase{
                                     "ByteOrder16Big", HostKind::Desktop,
                                     [](REALpictureDescription* d) { Context(d)->bitmapInfo = 0x3000 | 5; },
                                     false},
                                 RecordCase{
                                     "FloatComponents", HostKind::Desktop,
                                     [](REALpictureDescription* d) { Context(d)->bitmapInfo = 0x100 | 5; },
                                     false},
                                 // 13 is 5 with a bit the alpha info's three do not reach.
                                 RecordCase{"AlphaInfo13", HostKind::Desktop,
                                            [](REALpictureDescription* d) { Context(d)->bitmapInfo = 13; },
                                            false},
                                 RecordCase{"BitsPerPixel24", HostKind::Desktop,
                                            [](REALpictureDescription* d) { Context(d)->bitsPerPixel = 24; },
                                            false},
                                 RecordCase{"NoPixels", HostKind::Desktop,
                                            [](REALpictureDescription* d) { Context(d)->data = nullptr; },
                                            false},
                                 RecordCase{"RowsShorterThanPixels", HostKind::Desktop,
                                            [](REALpictureDescription* d) {
                                              BitmapContextRecord* c = Context(d);
                                              // One pixel short: a width of 4 gives 12 bytes where
                                              // a row needs 16. Each row would run into the next,
                                              // and the last one past the end of the pixels.
                                              c->bytesPerRow = c->width * 4 - 4;
                                            },
                                            false},
                                 RecordCase{"ConsoleAsGiven", HostKind::Console,
                                            [](REALpictureDescription* d) { Raster(d); }, true},
                                 RecordCase{"ConsoleWrongKind", HostKind::Console,
                                            [](REALpictureDescription* d) {
                                              // The reverse of DesktopWrongKind: a libgd record
                                              // announced as a bitmap context, on a host asked for
                                              // kind 10.
                                              d->kind = 8; /* CoreGraphics */
                                            },
                                            false},
                                 RecordCase{"ConsoleNoRecord", HostKind::Console,
                                            [](REALpictureDescription* d) { d->data = nullptr; }, false},
                                 RecordCase{"FirstWordNotZero", HostKind::Console,
                                            [](REALpictureDescription* d) {
                                              // Static, so that the address stored in the record
                                              // stays valid after the lambda returns. The row
                                              // itself may be null: it is the pointer to it, the
                                              // record's first word, that must not be zero.
                                              static unsigned char* row = nullptr;
                                              // trueColor and tpixels keep their good values, so
                                              // only the check of this word can refuse the record.
                                              Raster(d)->pixels = &row;  // a palette image
                                            },
                                            false},
                                 RecordCase{"NotTrueColor", HostKind::Console,
                                            [](REALpictureDescription* d) { Raster(d)->trueColor = 0; },
                                            false},
                                 RecordCase{"NoRowTable", HostKind::Console,
                                            [](REALpictureDescription* d) { Raster(d)->tpixels = nullptr; },
                                            false},
                                 // The row table has only the record's rows of the record's width.
                                 RecordCase{"WiderThanRecord", HostKind::Console,
                                            [](REALpictureDescription* d) { d->width = Raster(d)->sx + 1; },
                                            false},
                                 RecordCase{"TallerThanRecord", HostKind::Console,
                                            [](REALpictureDescription* d) { d->height = Raster(d)->sy + 1; },
                                            false},
                                 RecordCase{"NegativeWidth", HostKind::Console,
                                            [](REALpictureDescription* d) { d->width = -1; }, false},
                                 RecordCase{"CairoRGB24", HostKind::Desktop, AsGiven, true,
                                            DesktopPictures::Cairo, 1},
                                 RecordCase{"CairoARGB32", HostKind::Desktop, AsGiven, true,
                                            DesktopPictures::Cairo, 0},
                                 // An A8 surface: one byte a pixel, its rows shorter than width * 4.
                                 RecordCase{"CairoA8", HostKind::Desktop,
                                            AsGiven, false, DesktopPictures::Cairo, 2},
                                 RecordCase{"CairoNoContext", HostKind::Desktop,
                                            [](REALpictureDescription* d) { d->data = nullptr; }, false,
                                            DesktopPictures::Cairo},
                                 RecordCase{"CairoWrongKind", HostKind::Desktop,
                                            [](REALpictureDescription* d) {
                                              // Kind 14 is a kind the picture code knows, but not
                                              // the one this host was asked for, so being known is
                                              // not enough. The UnknownKind row covers a number
                                              // outside the table.
                                              d->kind = 14; /* Direct2D */
                                            },
                                            false, DesktopPictures::Cairo},
                                 RecordCase{"Direct2DAsGiven", HostKind::Desktop, AsGiven, true,
                                            DesktopPictures::Direct2D},
                                 RecordCase{"Direct2DNoPixels", HostKind::Desktop,
                                            [](REALpictureDescription* d) { d->data = nullptr; }, false,
                                            DesktopPictures::Direct2D},
                                 RecordCase{"Direct2DNegativeWidth", HostKind::Desktop,
                                            [](REALpictureDescription* d) { d->width = -1; }, false,
                                            DesktopPictures::Direct2D},
                                 // A kind no platform of ours locks.
                                 RecordCase{"UnknownKind", HostKind::Desktop,
                                            [](REALpictureDescription* d) { d->kind = 6; }, false,
                                            DesktopPictures::Direct2D}),
                         RecordCaseName);

}  // namespace
