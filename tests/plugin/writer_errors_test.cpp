// libpng's errors and warnings as Error and Warning events, and nil
// arguments as host exceptions.
#include <algorithm>

#include "writer_fixture.h"

namespace writertest {
namespace {

using WriterErrorsEvents = BothAttachments<WriterTest>;

TEST_P(WriterErrorsEvents, SetHeaderOnNewWriterWarnsThenFails) {
  REALobject w = NewWriter();
  EXPECT_FALSE(SetHeader(w));
  EXPECT_EQ(EventTexts(w),
            (std::vector<std::string>{"Warning: Image width is zero in IHDR",
                                      "Warning: Image height is zero in IHDR", "Error: Invalid IHDR data"}));
  for (const standin::EventRecord& e : host().Events(w)) {
    EXPECT_TRUE(e.hasMessage);
    EXPECT_EQ(e.encoding, kEncodingASCII) << e.message;
  }
}

// libpng writes nothing for rows before the header is written; the writer
// refuses them, once, and the same writer then writes the image.
TEST_P(WriterErrorsEvents, WriteRowsBeforeWriteInfoFailsOnceThenWorks) {
  REALobject w = NewWriter();
  Image image = Pattern(2, 4, 3);
  ASSERT_TRUE(OpenMemory(w));
  SetSize(w, image);
  ASSERT_TRUE(SetRows(w, image.rows));
  ASSERT_TRUE(SetHeader(w));
  EXPECT_FALSE(WriteRows(w));
  EXPECT_EQ(EventTexts(w), std::vector<std::string>{"Error: WriteInfo must come before the rows"});
  host().ClearEvents(w);
  ASSERT_TRUE(WriteInfo(w));
  ASSERT_TRUE(WriteRows(w));
  ASSERT_TRUE(WriteEnd(w));
  pngtest::DecodedPng png = pngtest::DecodePng(Finish(w));
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_EQ(png.rows, image.rows);
  EXPECT_TRUE(host().Events(w).empty());
}

// A PNG whose image data stop halfway must not be ended as if it were whole.
TEST_P(WriterErrorsEvents, WriteEndRefusesAHalfWrittenImage) {
  for (bool interlace : {false, true}) {
    SCOPED_TRACE(interlace);
    REALobject w = NewWriter();
    Image image = Pattern(6, 8, 64);
    ASSERT_TRUE(OpenMemory(w));
    SetSize(w, image);
    ASSERT_TRUE(SetHeader(w, interlace, -1, 0));
    ASSERT_TRUE(WriteInfo(w));
    for (size_t y = 0; y < image.rows.size() / 2; ++y) WriteRow(w, Block(image.rows[y]));
    EXPECT_FALSE(WriteEnd(w));
    EXPECT_EQ(EventTexts(w), std::vector<std::string>{"Error: Not all rows of the image have been written"});
    Finish(w);
  }
}

// Values of SetHeader that libpng refuses come back as its errors.
TEST_P(WriterErrorsEvents, HeaderValuesLibpngRefuses) {
  struct Case {
    const char* name;
    RBInteger width, height, type;
    RBInteger filter, compression;
    const char* lastEvent;
  };
  const Case cases[] = {
      {"colour type 1", 2, 2, 1, -1, -1, "Error: Invalid IHDR data"},
      {"filter 5", 2, 2, 2, 5, -1, "Error: Unknown row filter for method 0"},
      {"negative width", -1, 2, 2, -1, -1, "Error: Invalid IHDR data"},
  };
  for (const Case& c : cases) {
    REALobject w = NewWriter();
    host().SetInteger(w, "Width", c.width);
    host().SetInteger(w, "Height", c.height);
    host().SetInteger(w, "Type", c.type);
    EXPECT_FALSE(SetHeader(w, false, c.filter, c.compression)) << c.name;
    std::vector<std::string> events = EventTexts(w);
    ASSERT_FALSE(events.empty()) << c.name;
    EXPECT_EQ(events.back(), c.lastEvent) << c.name;
    EXPECT_EQ(ErrorCount(w), 1u) << c.name;
  }
}

// On a 64-bit host an Integer wider than libpng's 32-bit fields must not be
// cut down to a valid header: 2^32 + 5 is not 5.
TEST_P(WriterErrorsEvents, HeaderValuesBeyond32BitsAreRefused) {
  if (sizeof(RBInteger) < 8) GTEST_SKIP() << "32-bit host Integer";
  const int64_t wide = (int64_t(1) << 32) + 5;
  for (const char* property : {"Width", "Height", "Type"}) {
    REALobject w = NewWriter();
    host().SetInteger(w, "Width", 5);
    host().SetInteger(w, "Height", 5);
    host().SetInteger(w, "Type", 2);
    host().SetInteger(w, property, RBInteger(wide));
    EXPECT_FALSE(SetHeader(w)) << property;
    EXPECT_EQ(ErrorCount(w), 1u) << property;
  }
  REALobject w = NewWriter();
  host().SetInteger(w, "Width", 5);
  host().SetInteger(w, "Height", 5);
  host().SetInteger(w, "Type", 2);
  EXPECT_FALSE(SetHeader(w, false, RBInteger(wide))) << "filter";
  EXPECT_EQ(EventTexts(w), std::vector<std::string>{"Error: Unknown row filter for method 0"});
}

// A level zlib does not know fails when compression starts.
TEST_P(WriterErrorsEvents, CompressionLevelAboveNineFailsAtTheRows) {
  REALobject w = NewWriter();
  Image image = Pattern(0, 3, 3);
  ASSERT_TRUE(OpenMemory(w));
  SetSize(w, image);
  ASSERT_TRUE(SetRows(w, image.rows));
  ASSERT_TRUE(SetHeader(w, false, -1, 10));
  ASSERT_TRUE(WriteInfo(w));
  EXPECT_FALSE(WriteRows(w));
  EXPECT_EQ(ErrorCount(w), 1u);
}

// Each nil argument raises its exception, and the method returns false.
TEST_P(WriterErrorsEvents, NilArgumentsRaiseTheirExceptions) {
  struct Case {
    const char* name;
    std::function<bool(REALobject)> call;  // the method's result
    const char* exception;
  };
  REALarray colors = Colors({RGB(1, 2, 3)});
  REALarray alphas = Integers({128});
  REALpicture none = nullptr;
  const Case cases[] = {
      {"SetPaletteData", [&](REALobject w) { return SetPaletteData(w, nullptr); },
       "NilObjectException: Colors array is nil"},
      {"SetAlphaData colours", [&](REALobject w) { return SetAlphaData(w, alphas, nullptr); },
       "NilObjectException: Colors array is nil"},
      {"SetAlphaData alphas", [&](REALobject w) { return SetAlphaData(w, nullptr, colors); },
       "NilObjectException: Alphas array is nil"},
      {"SetAlphaData both: colours first", [&](REALobject w) { return SetAlphaData(w, nullptr, nullptr); },
       "NilObjectException: Colors array is nil"},
      {"SetRGBPicture", [&](REALobject w) { return host().Call<bool>(w, kSetRGBPicture, none, none); },
       "NilObjectException: Picture is nil"},
      {"SetGrayPicture", [&](REALobject w) { return host().Call<bool>(w, kSetGrayPicture, none, none); },
       "NilObjectException: Picture is nil"},
      {"SetPalettePicture", [&](REALobject w) { return host().Call<bool>(w, kSetPalettePicture, none); },
       "NilObjectException: Picture is nil"},
      {"SetRows", [&](REALobject w) { return SetRows(w, REALarray(nullptr)); },
       "NilObjectException: Rows are nil"},
      {"WriteRow",
       [&](REALobject w) {
         WriteRow(w, nullptr);
         return false;
       },
       "NilObjectException: memoryblock is nil"},
  };
  for (const Case& c : cases) {
    REALobject w = NewWriter();
    EXPECT_FALSE(c.call(w)) << c.name;
    std::vector<standin::RaisedException> raised = host().TakeExceptions();
    ASSERT_EQ(raised.size(), 1u) << c.name;
    EXPECT_EQ(raised[0].className + ": " + raised[0].message, c.exception) << c.name;
    EXPECT_EQ(raised[0].errorNumber, 0) << c.name;
    EXPECT_TRUE(host().Events(w).empty()) << c.name;
  }
}

// A nil picture, array or block changes nothing: the rows held before stay
// and are written.
TEST_F(WriterTest, NilArgumentsKeepTheRowsHeldBefore) {
  REALobject w = NewWriter();
  Image image = Pattern(2, 3, 2);
  ASSERT_TRUE(OpenMemory(w));
  SetSize(w, image);
  ASSERT_TRUE(SetRows(w, image.rows));
  REALpicture none = nullptr;
  EXPECT_FALSE(host().Call<bool>(w, kSetRGBPicture, none, none));
  EXPECT_FALSE(host().Call<bool>(w, kSetPalettePicture, none));
  EXPECT_FALSE(SetRows(w, REALarray(nullptr)));
  EXPECT_EQ(Exceptions().size(), 3u);
  ASSERT_TRUE(SetHeader(w));
  ASSERT_TRUE(WriteInfo(w));
  WriteRow(w, nullptr);  // writes nothing
  EXPECT_EQ(Exceptions(), std::vector<std::string>{"NilObjectException: memoryblock is nil"});
  ASSERT_TRUE(WriteRows(w));
  ASSERT_TRUE(WriteEnd(w));
  pngtest::DecodedPng png = pngtest::DecodePng(Finish(w));
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_EQ(png.rows, image.rows);
}

// A handler may drop the program's last reference to the writer while
// libpng is inside it. The call then runs to its end on a living object
// (the longjmp back, the rest of a warned operation) and the object dies
// once the call returns. ASan shows any use of the freed record.
struct ReleaseCase {
  const char* name;
  const char* releaseOn;  // "Error" or "Warning"
  bool result;            // of the last call
  std::function<void(REALobject)> prepare;
  std::function<bool(REALobject)> last;
};

TEST_P(WriterErrorsEvents, HandlerReleasingTheWriterIsSafe) {
  const Image image = Pattern(2, 3, 3);
  auto ready = [&](REALobject w) {
    ASSERT_TRUE(OpenMemory(w));
    SetSize(w, image);
    ASSERT_TRUE(SetRows(w, image.rows));
    ASSERT_TRUE(SetHeader(w));
  };
  auto info = [&](REALobject w) {
    ready(w);
    ASSERT_TRUE(WriteInfo(w));
  };
  auto setHeader = [&](REALobject w) { return SetHeader(w); };
  const ReleaseCase cases[] = {
      {"SetHeader warns", "Warning", false, nullptr, setHeader},
      {"SetHeader fails", "Error", false, nullptr, setHeader},
      {"WriteInfo warns", "Warning", true,
       [&](REALobject w) {
         // A background the palette written lacks: WriteInfo warns and
         // leaves bKGD out.
         ready(w);
         ASSERT_TRUE(host().Call<bool>(w, kSetBackground, RGB(1, 2, 3)));
         host().Set(w, kType, 3);
         ASSERT_TRUE(SetPaletteData(w, Colors({RGB(9, 9, 9)})));
         ASSERT_TRUE(SetPalette(w));
         ASSERT_TRUE(SetHeader(w));
       },
       [&](REALobject w) { return WriteInfo(w); }},
      {"WriteRow before WriteInfo", "Error", false, ready,
       [&](REALobject w) {
         WriteRow(w, Block(image.rows[0]));
         return false;
       }},
      {"WriteRows fails", "Error", false,
       [&](REALobject w) {
         info(w);
         ASSERT_TRUE(SetRows(w, Rows{image.rows[0]}));  // fewer than the header's
       },
       [&](REALobject w) { return WriteRows(w); }},
      {"WriteEnd fails", "Error", false,
       [&](REALobject w) {
         info(w);
         WriteRow(w, Block(image.rows[0]));
       },
       [&](REALobject w) { return WriteEnd(w); }},
  };
  for (const ReleaseCase& c : cases) {
    SCOPED_TRACE(c.name);
    REALobject w = host().NewObject(kClass, true);  // the program's only reference
    if (c.prepare) c.prepare(w);
    ASSERT_TRUE(host().Events(w).empty());
    std::vector<std::string> seen;
    host().OnEvent(w, [&](const standin::EventRecord& e) {
      seen.push_back(e.event);
      if (e.event == c.releaseOn && std::count(seen.begin(), seen.end(), e.event) == 1) host().Release(w);
    });
    EXPECT_EQ(c.last(w), c.result);
    EXPECT_NE(std::find(seen.begin(), seen.end(), std::string(c.releaseOn)), seen.end());
    EXPECT_FALSE(host().IsAlive(w)) << "the writer outlived its last reference";
    for (const std::string& problem : host().TakeProblems()) ADD_FAILURE() << problem;
  }
}

// A block whose size the host cannot tell may be shorter than the row:
// libpng is never handed one, on either row path.
TEST_P(WriterErrorsEvents, RowsOfUnknownSizeAreRefused) {
  // Before the plugin first asks for it: the entry point is looked up once.
  host().DisableEntry("memoryBlockGetSize");
  REALobject w = NewWriter();
  Image image = Pattern(2, 4, 2);
  ASSERT_TRUE(OpenMemory(w));
  SetSize(w, image);
  ASSERT_TRUE(SetRows(w, image.rows));
  ASSERT_TRUE(SetHeader(w));
  ASSERT_TRUE(WriteInfo(w));
  EXPECT_FALSE(WriteRows(w));
  WriteRow(w, Block(image.rows[0]));
  EXPECT_EQ(EventTexts(w), (std::vector<std::string>{"Error: Row is shorter than the image row",
                                                     "Error: The size of the row cannot be told"}));
  EXPECT_FALSE(WriteEnd(w)) << "no row reached libpng";
}

INSTANTIATE_BOTH_ATTACHMENTS(WriterErrorsEvents);

}  // namespace
}  // namespace writertest
