// Descriptions and records that the editors must not trust: each is refused,
// and the picture is unlocked again with no reference held.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "host_fixture.h"
#include "picture/bitmap_context.h"
#include "picture/editor.h"
#include "picture_host_test.h"
#include "picture_spy.h"

namespace {

using Tamper = void (*)(REALpictureDescription*);

// The plugin reads these copies in place of the host's records.
REALhostRaster gRaster;
BitmapContextRecord gContext;

REALhostRaster* Raster(REALpictureDescription* d) {
  gRaster = *static_cast<REALhostRaster*>(d->data);
  d->data = &gRaster;
  return &gRaster;
}
BitmapContextRecord* Context(REALpictureDescription* d) {
  gContext = *static_cast<BitmapContextRecord*>(d->data);
  d->data = &gContext;
  return &gContext;
}

struct RecordCase {
  const char* name;
  standin::HostKind kind;
  Tamper tamper;
  bool accepted;
};

void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class PictureRecordCheckTest : public PictureHostTest,
                               public ::testing::WithParamInterface<RecordCase> {
 protected:
  standin::HostOptions HostOptions() override {
    standin::HostOptions options;
    options.kind = GetParam().kind;
    return options;
  }
};

TEST_P(PictureRecordCheckTest, UntrustworthyRecordsAreRefused) {
  RunInFreshProcess([this] {
    const RecordCase& c = GetParam();
    picture_spy::Install(host());
    picture_spy::Spy().tamper = c.tamper;
    REALpicture picture = host().NewPicture(4, 3);
    {
      PictureWriter writer;
      EXPECT_EQ(writer.GetPictureEditor(picture, false, true), c.accepted);
      if (!c.accepted) {
        EXPECT_EQ(writer.picture, nullptr);
        EXPECT_EQ(writer.cursor, nullptr);
        EXPECT_FALSE(host().IsLocked(picture));
        EXPECT_EQ(host().RefCount(picture), 1);
      }
    }
    EXPECT_FALSE(host().IsLocked(picture));
    EXPECT_EQ(host().RefCount(picture), 1);
    host().Release(picture);
    FinishHost();
  });
}

std::string RecordCaseName(const ::testing::TestParamInfo<RecordCase>& info) {
  return info.param.name;
}

using standin::HostKind;

INSTANTIATE_TEST_SUITE_P(
    Records, PictureRecordCheckTest,
    ::testing::Values(
        RecordCase{"DesktopAsGiven", HostKind::Desktop,
                   [](REALpictureDescription* d) { Context(d); }, true},
        RecordCase{"DesktopWrongKind", HostKind::Desktop,
                   [](REALpictureDescription* d) { d->kind = kPictureDescHostRaster; }, false},
        RecordCase{"DesktopNoContext", HostKind::Desktop,
                   [](REALpictureDescription* d) { d->data = nullptr; }, false},
        RecordCase{"AlphaInfo0", HostKind::Desktop,
                   [](REALpictureDescription* d) { Context(d)->alphaInfo = 0; }, false},
        RecordCase{"AlphaInfo7", HostKind::Desktop,
                   [](REALpictureDescription* d) { Context(d)->alphaInfo = 7; }, false},
        // Only the low three bits are the alpha info.
        RecordCase{"AlphaInfoHighBits", HostKind::Desktop,
                   [](REALpictureDescription* d) { Context(d)->alphaInfo = 0x2000 | 5; }, true},
        RecordCase{"BitsPerPixel24", HostKind::Desktop,
                   [](REALpictureDescription* d) { Context(d)->bitsPerPixel = 24; }, false},
        RecordCase{"NoPixels", HostKind::Desktop,
                   [](REALpictureDescription* d) { Context(d)->data = nullptr; }, false},
        RecordCase{"RowsShorterThanPixels", HostKind::Desktop,
                   [](REALpictureDescription* d) {
                     BitmapContextRecord* c = Context(d);
                     c->bytesPerRow = c->width * 4 - 4;
                   },
                   false},
        RecordCase{"ConsoleAsGiven", HostKind::Console,
                   [](REALpictureDescription* d) { Raster(d); }, true},
        RecordCase{"ConsoleWrongKind", HostKind::Console,
                   [](REALpictureDescription* d) { d->kind = kPictureDescBitmapContext; }, false},
        RecordCase{"ConsoleNoRecord", HostKind::Console,
                   [](REALpictureDescription* d) { d->data = nullptr; }, false},
        RecordCase{"FirstWordNotZero", HostKind::Console,
                   [](REALpictureDescription* d) { Raster(d)->zero = 1; }, false},
        RecordCase{"NotValid", HostKind::Console,
                   [](REALpictureDescription* d) { Raster(d)->valid = 0; }, false},
        RecordCase{"NoRowTable", HostKind::Console,
                   [](REALpictureDescription* d) { Raster(d)->rowTable = nullptr; }, false},
        // The row table has only the record's rows of the record's width.
        RecordCase{"WiderThanRecord", HostKind::Console,
                   [](REALpictureDescription* d) { d->width = Raster(d)->width + 1; }, false},
        RecordCase{"TallerThanRecord", HostKind::Console,
                   [](REALpictureDescription* d) { d->height = Raster(d)->height + 1; }, false},
        RecordCase{"NegativeWidth", HostKind::Console,
                   [](REALpictureDescription* d) { d->width = -1; }, false}),
    RecordCaseName);

}  // namespace
