// Handlers as a program has them: added and removed at any moment, asked
// for when an event is raised, and free to raise an exception. A handler's
// exception ends the running operation as a cancel does, no event follows
// it, and the program gets it once the call returns.
#include <algorithm>
#include <functional>

#include "png_chunks.h"
#include "reader_fixture.h"
#include "writer_fixture.h"

namespace {

namespace r = pngzux::reader;
namespace w = pngzux::writer;

// A PNG with a broken gAMA CRC (a warning), or with its IDAT CRC broken
// (an error while the last row is read).
std::string BrokenPNG(const std::string& png, const char* chunk) {
  std::string broken = png;
  for (const pngtest::Chunk& c : pngtest::Chunks(png))
    if (c.type == chunk) broken[c.offset + 8 + c.length] ^= 1;
  return broken;
}

std::string WithGamma(const std::string& png) {
  std::vector<pngtest::Chunk> chunks = pngtest::Chunks(png);
  const std::string gamma = pngtest::MakeChunk("gAMA", std::string("\0\0\xB1\x8F", 4));
  const size_t afterHeader = chunks[0].offset + 12 + chunks[0].length;
  return png.substr(0, afterHeader) + gamma + png.substr(afterHeader);
}

// A tEXt chunk with a broken CRC between the image data and IEND: a
// warning while the image's end is read.
std::string BrokenTextAfterTheImage(const std::string& png) {
  std::vector<pngtest::Chunk> chunks = pngtest::Chunks(png);
  std::string text = pngtest::MakeChunk("tEXt", std::string("Comment\0after the rows", 21));
  text[text.size() - 1] ^= 0x5A;
  return png.substr(0, chunks.back().offset) + text + png.substr(chunks.back().offset);
}

std::vector<std::string> Names(const std::vector<standin::EventRecord>& events) {
  std::vector<std::string> names;
  for (const standin::EventRecord& e : events) names.push_back(e.event);
  return names;
}

}  // namespace

class HandlersTest : public ReaderTest {
 public:
  using PluginTest::host;
  using ReaderTest::Apply;
  using ReaderTest::OpenData;
  using ReaderTest::ReadPicture;
  using ReaderTest::ReadRowInto;

  REALobject Writer(bool events = true, bool progress = false) {
    return host().Adopt(host().NewObject(w::kClass, events, progress));
  }
  REALobject Reader(bool events = true, bool progress = false) {
    return host().Adopt(host().NewObject(r::kClass, events, progress));
  }
  REALmemoryBlock Block(const std::vector<uint8_t>& bytes) {
    REALmemoryBlock block = host().Adopt(host().NewMemoryBlock(RBInteger(bytes.size())));
    std::copy(bytes.begin(), bytes.end(), host().BlockBytes(block));
    return block;
  }
  // Memory destination and header of a grey image, width by height.
  void Header(REALobject writer, RBInteger width, RBInteger height) {
    EXPECT_TRUE(host().Call(writer, w::kOpenWriteDestination, REALfolderItem(nullptr)));
    host().Set(writer, w::kWidth, width);
    host().Set(writer, w::kHeight, height);
    host().Set(writer, w::kType, RBInteger(0));
    EXPECT_TRUE(host().Call(writer, w::kSetHeader, false, RBInteger(-1), RBInteger(-1)));
  }
  bool SetRows(REALobject writer, size_t count, size_t width) {
    std::vector<REALobject> blocks;
    for (size_t y = 0; y < count; ++y) blocks.push_back(Block(std::vector<uint8_t>(width, uint8_t(y))));
    return host().Call(writer, w::kSetRows, host().Adopt(host().NewObjectArray(blocks)));
  }
  std::vector<std::string> ExceptionClasses() {
    std::vector<std::string> classes;
    for (const standin::RaisedException& e : host().TakeExceptions()) classes.push_back(e.className);
    return classes;
  }
};

// A handler added between two calls is honoured from the next call; one
// removed is called no more. Progress counts the rows done before its
// handler came.
TEST_F(HandlersTest, HandlersAddedAndRemovedBetweenCalls) {
  REALobject writer = Writer(false);
  ASSERT_TRUE(host().Call(writer, w::kOpenWriteDestination, REALfolderItem(nullptr)));
  EXPECT_FALSE(host().Call(writer, w::kSetHeader, false, RBInteger(-1), RBInteger(-1)));  // width 0
  EXPECT_TRUE(host().Events(writer).empty());
  host().AddHandler(writer, "Error");
  EXPECT_FALSE(host().Call(writer, w::kSetHeader, false, RBInteger(-1), RBInteger(-1)));
  EXPECT_EQ(Names(host().Events(writer)),
            std::vector<std::string>{"Error"});  // libpng's two warnings unhandled
  host().RemoveHandler(writer, "Error");
  EXPECT_FALSE(host().Call(writer, w::kSetHeader, false, RBInteger(-1), RBInteger(-1)));
  EXPECT_EQ(host().Events(writer).size(), 1u);

  // Rows one at a time: Progress handled from row 100 to row 150 only.
  REALobject rows = Writer(false);
  Header(rows, 3, 200);
  ASSERT_TRUE(host().Call(rows, w::kWriteInfo));
  REALmemoryBlock row = Block({1, 2, 3});
  for (int y = 0; y < 200; ++y) {
    if (y == 100) host().AddHandler(rows, "Progress");
    if (y == 150) host().RemoveHandler(rows, "Progress");
    host().Call<void>(rows, w::kWriteRow, row);
  }
  EXPECT_TRUE(host().Call(rows, w::kWriteEnd));
  const std::vector<standin::ProgressRecord>& progress = host().ProgressEvents(rows);
  ASSERT_EQ(progress.size(), 25u);  // every second row, 101 to 150
  EXPECT_EQ(progress.front().done, 102);
  EXPECT_EQ(progress.back().done, 150);
  EXPECT_EQ(progress.back().total, 200);

  // The reader's Warning, added after New and before ApplyOptions.
  REALobject reader = Reader(false);
  ASSERT_TRUE(OpenData(reader, BrokenPNG(WithGamma(readertest::PatternPNG(3, 2, false)), "gAMA")));
  host().AddHandler(reader, "Warning");
  EXPECT_TRUE(Apply(reader));
  EXPECT_EQ(Names(host().Events(reader)), std::vector<std::string>{"Warning"});
}

namespace {

// A handler that raises, at one stage of one operation.
struct RaisingCase {
  const char* name;
  bool reader;
  const char* event;  // whose handler raises
  // Builds the object up to the call; Progress handlers are attached.
  std::function<void(HandlersTest&, REALobject)> before;
  // The call: false for a failure (False or Nil).
  std::function<bool(HandlersTest&, REALobject)> call;
};

}  // namespace

class RaisingHandlerTest : public BothAttachments<HandlersTest> {};

// Error, Warning and Progress on the writer and the reader, in rows and
// pictures, at each stage: the call fails, no event follows the raising
// handler's, the program gets the exception, and the object stays usable:
// its next failing call raises Error as usual.
TEST_P(RaisingHandlerTest, AnExceptionEndsTheOperationAndReachesTheCaller) {
  if (!standin::kHandlersCanRaise) GTEST_SKIP() << "the stand-in's exceptions cannot cross the plugin here";
  const std::string png = readertest::PatternPNG(4, 300, true);
  auto applied = [](const std::string& data) {
    return [data](HandlersTest& t, REALobject reader) {
      ASSERT_TRUE(t.OpenData(reader, data));
      ASSERT_TRUE(t.Apply(reader));
    };
  };
  auto opened = [](const std::string& data) {
    return [data](HandlersTest& t, REALobject reader) { ASSERT_TRUE(t.OpenData(reader, data)); };
  };
  auto header = [](HandlersTest& t, REALobject writer) { t.Header(writer, 4, 300); };
  auto infoWritten = [header](HandlersTest& t, REALobject writer) {
    header(t, writer);
    ASSERT_TRUE(t.host().Call(writer, w::kWriteInfo));
  };
  auto readPicture = [](HandlersTest& t, REALobject reader) {
    const bool read = t.ReadPicture(reader);
    EXPECT_EQ(t.host().GetObject(reader, "Pict"), nullptr);
    return read;
  };
  auto readRows = [](HandlersTest& t, REALobject reader) {
    for (int y = 0; y < 300; ++y)
      if (t.ReadRowInto(reader, r::kReadRow, 16).empty()) return false;
    return true;
  };
  const RaisingCase cases[] = {
      {"WriterErrorInSetHeader", false, "Error",
       [](HandlersTest& t, REALobject writer) {
         ASSERT_TRUE(t.host().Call(writer, w::kOpenWriteDestination, REALfolderItem(nullptr)));
       },
       [](HandlersTest& t, REALobject writer) {
         return t.host().Call(writer, w::kSetHeader, false, RBInteger(-1), RBInteger(-1));  // width 0
       }},
      {"WriterWarningInWriteInfo", false, "Warning",
       [](HandlersTest& t, REALobject writer) {
         // A background the palette written lacks: WriteInfo warns.
         ASSERT_TRUE(t.host().Call(writer, w::kOpenWriteDestination, REALfolderItem(nullptr)));
         t.host().Set(writer, w::kWidth, RBInteger(4));
         t.host().Set(writer, w::kHeight, RBInteger(300));
         t.host().Set(writer, w::kType, RBInteger(2));
         ASSERT_TRUE(t.host().Call(writer, w::kSetHeader, false, RBInteger(-1), RBInteger(-1)));
         ASSERT_TRUE(t.host().Call(writer, w::kSetBackground, HostColor(1, 2, 3)));
         t.host().Set(writer, w::kType, RBInteger(3));
         REALarray colors = t.host().Adopt(t.host().NewColorArray({HostColor(9, 9, 9)}));
         ASSERT_TRUE(t.host().Call(writer, w::kSetPaletteData, colors));
         ASSERT_TRUE(t.host().Call(writer, w::kSetPalette));
         ASSERT_TRUE(t.host().Call(writer, w::kSetHeader, false, RBInteger(-1), RBInteger(-1)));
       },
       [](HandlersTest& t, REALobject writer) { return t.host().Call(writer, w::kWriteInfo); }},
      {"WriterErrorInWriteRows", false, "Error",
       [infoWritten](HandlersTest& t, REALobject writer) {
         infoWritten(t, writer);
         ASSERT_TRUE(t.SetRows(writer, 2, 4));  // fewer than the header's
       },
       [](HandlersTest& t, REALobject writer) { return t.host().Call(writer, w::kWriteRows); }},
      {"WriterProgressInWriteRows", false, "Progress",
       [infoWritten](HandlersTest& t, REALobject writer) {
         infoWritten(t, writer);
         ASSERT_TRUE(t.SetRows(writer, 300, 4));
       },
       [](HandlersTest& t, REALobject writer) { return t.host().Call(writer, w::kWriteRows); }},
      {"WriterProgressInPictureRows", false, "Progress",
       [](HandlersTest& t, REALobject writer) {
         ASSERT_TRUE(t.host().Call(writer, w::kOpenWriteDestination, REALfolderItem(nullptr)));
         REALpicture picture = t.host().Adopt(t.host().NewPicture(4, 300));
         ASSERT_TRUE(t.host().Call(writer, w::kSetRGBPicture, picture, REALpicture(nullptr)));
         ASSERT_TRUE(t.host().Call(writer, w::kSetHeader, false, RBInteger(-1), RBInteger(-1)));
         ASSERT_TRUE(t.host().Call(writer, w::kWriteInfo));
       },
       [](HandlersTest& t, REALobject writer) { return t.host().Call(writer, w::kWriteRows); }},
      {"WriterErrorInWriteEnd", false, "Error",
       [infoWritten](HandlersTest& t, REALobject writer) {
         infoWritten(t, writer);
         t.host().Call<void>(writer, w::kWriteRow, t.Block({1, 2, 3, 4}));
       },
       [](HandlersTest& t, REALobject writer) {
         return t.host().Call(writer, w::kWriteEnd);
       }},  // 299 rows short
      {"ReaderErrorInApplyOptions", true, "Error", opened(BrokenPNG(png, "IHDR")),
       [](HandlersTest& t, REALobject reader) { return t.Apply(reader); }},
      {"ReaderWarningInApplyOptions", true, "Warning", opened(BrokenPNG(WithGamma(png), "gAMA")),
       [](HandlersTest& t, REALobject reader) { return t.Apply(reader); }},
      {"ReaderProgressInReadPicture", true, "Progress", applied(png), readPicture},
      // A damaged image the program allows is not kept either.
      {"ReaderErrorInReadPicture", true, "Error",
       [applied, png](HandlersTest& t, REALobject reader) {
         t.host().Set(reader, r::kAllowDamaged, true);
         applied(BrokenPNG(png, "IDAT"))(t, reader);
       },
       readPicture},
      {"ReaderWarningAfterThePicture", true, "Warning", applied(BrokenTextAfterTheImage(png)), readPicture},
      {"ReaderProgressInReadRow", true, "Progress", applied(png), readRows},
      {"ReaderWarningAfterTheRows", true, "Warning", applied(BrokenTextAfterTheImage(png)), readRows},
      {"ReaderProgressInANewRow", true, "Progress", applied(png),
       [](HandlersTest& t, REALobject reader) {
         for (int y = 0; y < 300; ++y) {
           REALmemoryBlock row = t.host().Call(reader, r::kReadRowNew);
           if (!row) return false;
           t.host().Release(row);
         }
         return true;
       }},
  };
  for (const RaisingCase& c : cases) {
    SCOPED_TRACE(c.name);
    REALobject object = c.reader ? Reader(true, true) : Writer(true, true);
    c.before(*this, object);
    if (HasFatalFailure()) return;
    const size_t eventsBefore = host().Events(object).size();
    const size_t progressBefore = host().ProgressEvents(object).size();
    host().RaiseInHandler(object, c.event);
    EXPECT_FALSE(c.call(*this, object));
    EXPECT_EQ(ExceptionClasses(), std::vector<std::string>{"RuntimeException"});
    // The raising handler's call is the last of all: no Error (no
    // "Cancelled") after a Progress handler, nothing after an Error or
    // Warning handler.
    const std::vector<std::string> events = Names(host().Events(object));
    const std::vector<std::string> during(events.begin() + static_cast<long>(eventsBefore), events.end());
    if (std::string(c.event) == "Progress") {
      EXPECT_EQ(host().ProgressEvents(object).size(), progressBefore + 1);
      EXPECT_EQ(std::count(during.begin(), during.end(), "Error"), 0);
    } else {
      ASSERT_FALSE(during.empty());
      EXPECT_EQ(during.back(), c.event);
      EXPECT_EQ(std::count(during.begin(), during.end(), c.event), 1);
    }
    // Still usable: the next call runs as ever (a writer's refusal raises
    // its Error), and nothing is pending any more.
    const size_t before = host().Events(object).size();
    if (c.reader) {
      EXPECT_FALSE(Apply(object));
    } else {
      host().Set(object, w::kWidth, RBInteger(0));
      EXPECT_FALSE(host().Call(object, w::kSetHeader, false, RBInteger(-1), RBInteger(-1)));
      ASSERT_GT(host().Events(object).size(), before);
      EXPECT_EQ(Names(host().Events(object)).back(), "Error");
    }
    EXPECT_TRUE(ExceptionClasses().empty());
  }
}

INSTANTIATE_BOTH_ATTACHMENTS(RaisingHandlerTest);

// A host without REALCallFunctionWithExceptionHandler (older than 2012r1,
// or one that lacks it) gets the handlers' calls directly.
TEST_F(HandlersTest, HostsWithoutTheExceptionHandlerCallHandlersDirectly) {
  host().DisableEntry("REALCallFunctionWithExceptionHandler");
  REALobject writer = Writer(true, true);
  ASSERT_TRUE(host().Call(writer, w::kOpenWriteDestination, REALfolderItem(nullptr)));
  EXPECT_FALSE(host().Call(writer, w::kSetHeader, false, RBInteger(-1), RBInteger(-1)));
  EXPECT_EQ(Names(host().Events(writer)), (std::vector<std::string>{"Warning", "Warning", "Error"}));
  REALobject reader = Reader(true, true);
  ASSERT_TRUE(OpenData(reader, readertest::PatternPNG(2, 3, false)));
  ASSERT_TRUE(Apply(reader));
  EXPECT_TRUE(ReadPicture(reader));
  EXPECT_EQ(host().ProgressEvents(reader).size(), 3u);
  const std::vector<std::string>& asked = host().ResolverQueries();
  EXPECT_NE(std::find(asked.begin(), asked.end(), "REALCallFunctionWithExceptionHandler"), asked.end());
}
