// What WriteInfo fixes: the header and the chunks before the image data are
// refused with Error afterwards, and the rows are held to the header that
// was written; calls from the writer's own event handlers are refused.
#include <functional>

#include "writer_fixture.h"

namespace writertest {
namespace {

const std::string kExif("MM\0*\0\0\0\x08\0\0", 10);

class WriterStagesTest : public WriterTest {
 protected:
  // A 2 x 2 RGB image in memory, its rows held, its information (with a
  // tIME) written.
  REALobject Begun(const Image& image) {
    REALobject w = NewWriter();
    EXPECT_TRUE(OpenMemory(w));
    SetSize(w, image);
    EXPECT_TRUE(SetRows(w, image.rows));
    EXPECT_TRUE(SetHeader(w));
    EXPECT_TRUE(host().Call<bool>(w, kSetTime, String("2020-01-02T03:04:05Z", kEncodingASCII)));
    EXPECT_TRUE(WriteInfo(w));
    return w;
  }

  // The rest of the image; the file must be the one begun.
  void ExpectCompletes(REALobject w, const Image& image) {
    host().ClearEvents(w);
    EXPECT_TRUE(WriteRows(w));
    EXPECT_TRUE(WriteEnd(w));
    EXPECT_TRUE(EventTexts(w).empty());
    pngtest::DecodedPng png = pngtest::DecodePng(Finish(w));
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.width, image.width);
    EXPECT_EQ(png.colorType, image.type);
    EXPECT_EQ(png.interlace, 0);
    EXPECT_EQ(png.rows, image.rows);
    EXPECT_EQ(png.ChunkTypes(), (std::vector<std::string>{"IHDR", "tIME", "IDAT", "IEND"}));
    EXPECT_EQ(png.Find("tIME")->data, (std::vector<uint8_t>{0x07, 0xE4, 1, 2, 3, 4, 5}));
  }
};

// Each setter returned True before and the file kept the first value (or
// none), or, for the header, the rows were read at the new size.
using WriterStagesEvents = BothAttachments<WriterStagesTest>;

TEST_P(WriterStagesEvents, EverySetterOfTheInformationIsRefusedOnceItIsWritten) {
  struct Case {
    const char* name;
    std::function<bool(REALobject)> call;
    const char* error;
  };
  const Case cases[] = {
      {"SetHeader", [&](REALobject w) { return SetHeader(w); },
       "The header cannot change once the image information is written"},
      {"SetHeader interlaced", [&](REALobject w) { return SetHeader(w, true, 2, 1); },
       "The header cannot change once the image information is written"},
      {"SetPaletteData", [&](REALobject w) { return SetPaletteData(w, Colors({RGB(1, 2, 3)})); },
       "The palette cannot change once the image information is written"},
      {"SetAlphaData", [&](REALobject w) { return SetAlphaData(w, Integers({0}), Colors({RGB(1, 2, 3)})); },
       "The palette cannot change once the image information is written"},
      {"SetPalette", [&](REALobject w) { return SetPalette(w); },
       "The palette cannot change once the image information is written"},
      {"SetAlphas", [&](REALobject w) { return SetAlphas(w); },
       "The transparency cannot change once the image information is written"},
      {"SetGamma", [&](REALobject w) { return SetGamma(w, 2.2); },
       "The gamma cannot change once the image information is written"},
      {"SetsRGB", [&](REALobject w) { return SetsRGB(w, 0); },
       "The sRGB intent cannot change once the image information is written"},
      {"SetICCProfile",
       [&](REALobject w) { return SetICCProfile(w, String("icc", kEncodingASCII), 0, String("profile")); },
       "The ICC profile cannot change once the image information is written"},
      {"SetResolution", [&](REALobject w) { return SetResolution(w, 72, 72, kResolutionDPI); },
       "The resolution cannot change once the image information is written"},
      {"SetExif", [&](REALobject w) { return host().Call<bool>(w, kSetExif, String(kExif)); },
       "The EXIF data cannot change once the image information is written"},
      {"SetBackground", [&](REALobject w) { return host().Call<bool>(w, kSetBackground, RGB(1, 2, 3)); },
       "The background cannot change once the image information is written"},
      {"SetTime",
       [&](REALobject w) { return host().Call<bool>(w, kSetTime, String("2021-01-01T00:00:00Z")); },
       "The time has already been written"},
      {"SetTimeNow", [&](REALobject w) { return host().Call<bool>(w, kSetTimeNow); },
       "The time has already been written"},
  };
  const Image image = Pattern(2, 2, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    REALobject w = Begun(image);
    EXPECT_FALSE(c.call(w));
    EXPECT_EQ(EventTexts(w), std::vector<std::string>{std::string("Error: ") + c.error});
    ExpectCompletes(w, image);
  }
}

// The host writes Width, Height, Type and BitDepth in place, so they cannot
// refuse a change: the rows refuse it instead, and go on once the program
// puts the value back. A picture of another size refuses the same way.
TEST_P(WriterStagesEvents, HeaderPropertiesChangedAfterWriteInfoStopTheRows) {
  struct Case {
    const char* name;
    const char* property;
    RBInteger value;
  };
  const Case cases[] = {
      {"wider", "Width", 33}, {"taller", "Height", 500}, {"RGBA", "Type", 6}, {"16 bits", "BitDepth", 16}};
  const std::string refused =
      "Error: Width, Height, Type and BitDepth cannot change once the image "
      "information is written";
  const Image image = Pattern(2, 2, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    REALobject w = Begun(image);
    const RBInteger before = host().GetInteger(w, c.property);
    host().SetInteger(w, c.property, c.value);
    EXPECT_FALSE(WriteRows(w));
    WriteRow(w, Block(std::vector<uint8_t>(4096, 7)));
    EXPECT_EQ(EventTexts(w), (std::vector<std::string>{refused, refused}));
    host().SetInteger(w, c.property, before);
    ExpectCompletes(w, image);
  }
  REALobject w = Begun(image);
  EXPECT_TRUE(host().Call<bool>(w, kSetRGBPicture, Keep(host().NewPicture(3, 2)), REALpicture(nullptr)));
  EXPECT_FALSE(WriteRows(w));
  EXPECT_EQ(EventTexts(w), std::vector<std::string>{refused});
}

// BitDepth 0 and 8 are the same header.
TEST_F(WriterStagesTest, BitDepthEightForZeroIsNoChange) {
  const Image image = Pattern(2, 2, 2);
  REALobject w = Begun(image);
  host().Set(w, kBitDepth, 8);
  ExpectCompletes(w, image);
}

// tIME may stand after the image data: a time first given after WriteInfo
// is written there, the last one given counting. eXIf only goes before it,
// once (libpng would write it a second time at the end).
TEST_P(WriterStagesEvents, TimeAfterTheInformationGoesAfterTheImageDataAndExifOnce) {
  REALobject w = NewWriter();
  Image image = Pattern(2, 2, 2);
  ASSERT_TRUE(OpenMemory(w));
  SetSize(w, image);
  ASSERT_TRUE(SetRows(w, image.rows));
  ASSERT_TRUE(SetHeader(w));
  ASSERT_TRUE(host().Call<bool>(w, kSetExif, String(kExif)));
  ASSERT_TRUE(WriteInfo(w));
  EXPECT_TRUE(host().Call<bool>(w, kSetTime, String("2001-01-01T00:00:00Z")));
  ASSERT_TRUE(WriteRows(w));
  EXPECT_TRUE(host().Call<bool>(w, kSetTime, String("2002-02-02T02:02:02Z")));
  ASSERT_TRUE(WriteEnd(w));
  EXPECT_TRUE(EventTexts(w).empty());
  pngtest::DecodedPng png = pngtest::DecodePng(Finish(w));
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_EQ(png.ChunkTypes(), (std::vector<std::string>{"IHDR", "eXIf", "IDAT", "tIME", "IEND"}));
  EXPECT_EQ(png.Find("tIME")->data, (std::vector<uint8_t>{0x07, 0xD2, 2, 2, 2, 2, 2}));
}

// A handler's call into its own writer would write into the middle of the
// running operation: it is refused with Error, and the operation goes on.
TEST_P(WriterStagesEvents, CallsFromTheWritersOwnHandlersFailWithAnError) {
  const std::string busy = "Error: The writer cannot be called from its own event handler";
  const Image image = Pattern(2, 3, 40);
  REALobject w = host().Adopt(host().NewObject(kClass, true, true));
  REALmemoryBlock row = Block(image.rows[0]);
  bool called = false;
  host().OnProgress(w, [&](RBInteger, RBInteger) {
    if (!called) {
      called = true;
      WriteRow(w, row);
      EXPECT_FALSE(SetGamma(w, 2.2));
      EXPECT_FALSE(SetRows(w, image.rows));
    }
    return false;
  });
  ASSERT_TRUE(OpenMemory(w));
  SetSize(w, image);
  ASSERT_TRUE(SetRows(w, image.rows));
  ASSERT_TRUE(SetHeader(w));
  ASSERT_TRUE(WriteInfo(w));
  EXPECT_TRUE(WriteRows(w));
  EXPECT_TRUE(called);
  EXPECT_EQ(EventTexts(w), (std::vector<std::string>{busy, busy, busy}));
  EXPECT_TRUE(WriteEnd(w));
  pngtest::DecodedPng png = pngtest::DecodePng(Finish(w));
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_EQ(png.rows, image.rows);

  // An Error handler that calls again is refused without an Error of its
  // own, which would raise the handler again without end.
  REALobject again = NewWriter();
  int errors = 0;
  host().OnEvent(again, [&](const standin::EventRecord& e) {
    if (e.event == "Error" && ++errors < 3) {
      EXPECT_FALSE(SetHeader(again));
    }
  });
  EXPECT_FALSE(WriteInfo(again));
  EXPECT_EQ(errors, 1);
}

INSTANTIATE_BOTH_ATTACHMENTS(WriterStagesEvents);

}  // namespace
}  // namespace writertest
