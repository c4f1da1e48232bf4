// Progress events of the reader and the writer: about every 1% of the rows
// of every pass, the last row always; a handler returning True cancels with
// "Cancelled" at the first or the last event, and nothing leaks.
#include "apng_fixture.h"
#include "reader_fixture.h"
#include "writer_fixture.h"

namespace {

namespace r = pngzux::reader;
namespace w = pngzux::writer;

// Rows libpng hands out: every row of every Adam7 pass that has pixels.
RBInteger ExpectedRows(uint32_t width, uint32_t height, bool interlaced) {
  // Without interlacing there is one pass, so the total is the height. With Adam7 the rows of all
  // passes add up: 13 by 7 pixels gives 1 + 1 + 1 + 2 + 2 + 4 + 3 = 14.
  if (!interlaced) return height;
  const uint32_t startX[7] = {0, 4, 0, 2, 0, 1, 0};
  const uint32_t startY[7] = {0, 0, 4, 0, 2, 0, 1}, stepY[7] = {8, 8, 8, 4, 4, 2, 2};
  RBInteger rows = 0;
  for (int p = 0; p < 7; ++p) {
    // A pass whose first column or row lies outside the image has no pixels and hands out no rows:
    // at width 3 the second pass, starting at column 4, is left out whatever the height. The check
    // also keeps the unsigned subtraction below from wrapping.
    if (width <= startX[p] || height <= startY[p]) continue;
    // Division rounded up, as a started step still holds a row: for height 7, start 4 and step 8,
    // (3 + 7) / 8 is 1.
    rows += (height - startY[p] + stepY[p] - 1) / stepY[p];
  }
  return rows;
}

// Cancel at none, the first or the last event.
enum class Cancel { Never, First, Last };

}  // namespace

class ProgressTest : public ReaderTest {
 protected:
  // Objects of a program that implements their Progress event.
  REALobject ProgressReader() { return host().Adopt(host().NewObject(r::kClass, true, true)); }
  // Gives a reader that is open and applied, with no row read yet. The checks are not fatal, so
  // the reader is returned even when one of them fails.
  REALobject AppliedWithProgress(const std::string& png) {
    REALobject reader = ProgressReader();
    EXPECT_TRUE(OpenData(reader, png));
    EXPECT_TRUE(Apply(reader));
    return reader;
  }

  // The handler answers True at the chosen event.
  void Answer(REALobject object, Cancel cancel) {
    // The choice is captured by value, because the handler runs long after this function has
    // returned. With Never it answers False each time, but the object still has a handler and its
    // events are recorded.
    host().OnProgress(object, [cancel](RBInteger done, RBInteger total) {
      return (cancel == Cancel::First) || (cancel == Cancel::Last && done == total);
    });
  }

  // Events rise, stay below about 101, end at the total.
  void ExpectSteadyEvents(REALobject object, RBInteger total) {
    const std::vector<standin::ProgressRecord>& events = host().ProgressEvents(object);
    ASSERT_FALSE(events.empty());
    // One event for each percent makes 100, and the last row may add one of its own.
    EXPECT_LE(events.size(), 101u);
    RBInteger last = 0;
    for (const standin::ProgressRecord& e : events) {
      // Strictly greater: no count may be reported twice, and since last starts at 0 the first
      // event already has at least one row behind it.
      EXPECT_GT(e.done, last);
      EXPECT_EQ(e.total, total);
      last = e.done;
    }
    EXPECT_EQ(last, total);
  }

  REALobject Writer(Cancel cancel) {
    REALobject writer = host().Adopt(host().NewObject(w::kClass, true, true));
    Answer(writer, cancel);
    return writer;
  }

  // SetRows, header, WriteInfo, then WriteRows' result.
  bool WriteAll(REALobject writer, const writertest::Image& image, bool interlace) {
    // With a nil destination there is no file; the finished PNG can be fetched as a string through
    // kFinish.
    EXPECT_TRUE(host().Call(writer, w::kOpenWriteDestination, REALfolderItem(nullptr)));
    host().Set(writer, w::kWidth, RBInteger(image.width));
    host().Set(writer, w::kHeight, RBInteger(image.rows.size()));
    host().Set(writer, w::kType, RBInteger(image.type));
    std::vector<REALobject> blocks;
    for (const auto& row : image.rows) {
      REALmemoryBlock block = host().Adopt(host().NewMemoryBlock(RBInteger(row.size())));
      std::copy(row.begin(), row.end(), host().BlockBytes(block));
      blocks.push_back(block);
    }
    EXPECT_TRUE(host().Call(writer, w::kSetRows, host().Adopt(host().NewObjectArray(blocks))));
    EXPECT_TRUE(host().Call(writer, w::kSetHeader, interlace, RBInteger(-1), RBInteger(-1)));
    EXPECT_TRUE(host().Call(writer, w::kWriteInfo));
    // Only this result is returned. The steps before it must succeed even when the handler is
    // going to cancel, since progress is counted in rows. kWriteEnd is left to the caller, who may
    // expect it to fail.
    return host().Call(writer, w::kWriteRows);
  }
};

using ProgressTestEvents = BothAttachments<ProgressTest>;

TEST_P(ProgressTestEvents, ReaderEventsEveryPercentAndAtTheLastRow) {
  for (bool interlace : {false, true}) {
    for (uint32_t height : {7u, 250u}) {
      SCOPED_TRACE(std::to_string(height) + (interlace ? " Adam7" : ""));
      // At height 7 the total is 7, or 14 with Adam7; at 250 it is 250 or 470. The small totals
      // must give one event a row, the large ones must be thinned out to stay within the limit.
      const RBInteger total = ExpectedRows(13, height, interlace);
      REALobject picture = AppliedWithProgress(readertest::PatternPNG(13, height, true, interlace));
      ASSERT_TRUE(ReadPicture(picture));
      ExpectSteadyEvents(picture, total);
      if (total <= 100) {
        EXPECT_EQ(host().ProgressEvents(picture).size(), static_cast<size_t>(total));
      }

      // A second reader takes the same image row by row, with seven passes when interlaced, and
      // must count up to the same total as reading the picture in one call.
      REALobject rows = AppliedWithProgress(readertest::PatternPNG(13, height, true, interlace));
      ReadAllRows(rows, 13, height, interlace ? 7 : 1);
      ExpectSteadyEvents(rows, total);
      // No other event, such as an error, may come with the progress.
      EXPECT_TRUE(host().Events(rows).empty());
    }
  }
}

TEST_P(ProgressTestEvents, ReaderCancelsAtTheFirstAndTheLastEvent) {
  for (Cancel cancel : {Cancel::First, Cancel::Last}) {
    for (int variant = 0; variant < 4; ++variant) {
      // Bit 0 of the variant allows damaged images and bit 1 interlaces, so 0 to 3 cover the four
      // combinations.
      const bool allowDamaged = variant & 1, interlace = variant & 2;
      SCOPED_TRACE(std::string(cancel == Cancel::First ? "first" : "last") +
                   (allowDamaged ? " damaged" : "") + (interlace ? " Adam7" : ""));
      REALobject reader = ProgressReader();
      Answer(reader, cancel);
      host().Set(reader, r::kAllowDamaged, allowDamaged);
      ASSERT_TRUE(OpenData(reader, readertest::PatternPNG(9, 300, variant == 3, interlace)));
      ASSERT_TRUE(Apply(reader));
      EXPECT_FALSE(ReadPicture(reader));
      EXPECT_EQ(Messages(reader, "Error"), std::vector<std::string>{"Cancelled"});
      // Nothing of the cancelled decode is left, damaged images allowed or not.
      EXPECT_EQ(host().Get(reader, r::kPict), nullptr);
      EXPECT_EQ(host().Get(reader, r::kMask), nullptr);
      const auto& events = host().ProgressEvents(reader);
      ASSERT_FALSE(events.empty());
      // The last recorded event is the one answered True, so nothing was raised after the cancel.
      EXPECT_TRUE(events.back().answer);
      if (cancel == Cancel::First) {
        EXPECT_EQ(events.size(), 1u);
      } else {
        EXPECT_EQ(events.back().done, ExpectedRows(9, 300, interlace));
      }
      // The reader reads no more and is safe to drop.
      EXPECT_FALSE(ReadPicture(reader));
      EXPECT_EQ(host().Call(reader, r::kReadRowNew), nullptr);
    }
  }
  // Row reads: the row during which the handler cancels fails.
  for (Cancel cancel : {Cancel::First, Cancel::Last}) {
    REALobject reader = ProgressReader();
    Answer(reader, cancel);
    ASSERT_TRUE(OpenData(reader, readertest::PatternPNG(4, 5, true)));
    ASSERT_TRUE(Apply(reader));
    // Five rows mean one event each. Cancelling at the first event loses row 0 and all after it;
    // cancelling at the last loses only row 4, and rows 0 to 3 still arrive.
    const int failing = cancel == Cancel::First ? 0 : 4;
    for (int y = 0; y < 5; ++y) {
      EXPECT_EQ(ReadRowInto(reader, r::kReadRow, 16).empty(), y >= failing) << y;
    }
    // Rows asked for after the cancelled one fail too, but without another message.
    EXPECT_EQ(Messages(reader, "Error"), std::vector<std::string>{"Cancelled"});
  }
}

TEST_P(ProgressTestEvents, WriterEventsEveryPercentAndAtTheLastRow) {
  for (bool interlace : {false, true}) {
    for (uint32_t height : {5u, 333u}) {
      SCOPED_TRACE(std::to_string(height) + (interlace ? " Adam7" : ""));
      REALobject writer = Writer(Cancel::Never);
      ASSERT_TRUE(WriteAll(writer, writertest::Pattern(2, 6, height), interlace));
      EXPECT_TRUE(host().Call(writer, w::kWriteEnd));
      ExpectSteadyEvents(writer, ExpectedRows(6, height, interlace));
      EXPECT_TRUE(host().Events(writer).empty());
    }
  }
  // Rows of your own, one WriteRow each.
  REALobject writer = Writer(Cancel::Never);
  writertest::Image image = writertest::Pattern(0, 3, 4);
  ASSERT_TRUE(host().Call(writer, w::kOpenWriteDestination, REALfolderItem(nullptr)));
  host().Set(writer, w::kWidth, 3);
  host().Set(writer, w::kHeight, 4);
  ASSERT_TRUE(host().Call(writer, w::kSetHeader, false, RBInteger(-1), RBInteger(-1)));
  ASSERT_TRUE(host().Call(writer, w::kWriteInfo));
  // The results of the single calls are not checked here; the event count below reaching 4 shows
  // that each row was taken.
  for (const auto& row : image.rows) {
    REALmemoryBlock block = host().Adopt(host().NewMemoryBlock(3));
    std::copy(row.begin(), row.end(), host().BlockBytes(block));
    host().Call(writer, w::kWriteRow, block);
  }
  ExpectSteadyEvents(writer, 4);
}

TEST_P(ProgressTestEvents, WriterCancelsAtTheFirstAndTheLastEvent) {
  for (Cancel cancel : {Cancel::First, Cancel::Last}) {
    for (bool interlace : {false, true}) {
      SCOPED_TRACE(std::string(cancel == Cancel::First ? "first" : "last") + (interlace ? " Adam7" : ""));
      REALobject writer = Writer(cancel);
      EXPECT_FALSE(WriteAll(writer, writertest::Pattern(6, 5, 200), interlace));
      std::vector<std::string> errors;
      for (const standin::EventRecord& e : host().Events(writer))
        errors.push_back(e.event + ": " + e.message);
      // The full list is compared: one error, worded exactly so, and no other event beside it.
      EXPECT_EQ(errors, std::vector<std::string>{"Error: Cancelled"});
      EXPECT_TRUE(host().ProgressEvents(writer).back().answer);
      if (cancel == Cancel::First) {
        EXPECT_EQ(host().ProgressEvents(writer).size(), 1u);
      }
      // No complete image comes of it.
      EXPECT_FALSE(host().Call(writer, w::kWriteEnd));
      // Whether a cancelled writer gives nil or some bytes is left open. A string that does come
      // is released here, since nothing else holds it.
      REALstring partial = host().Call(writer, w::kFinish);
      if (partial) host().Release(partial);
    }
  }
}

// A writer with a Progress handler keeps to the calling thread: every row
// goes through libpng's row path, and the file is libpng's own.
TEST_F(ProgressTest, AWriterWithAHandlerWritesOnTheCallingThread) {
  const writertest::Image image = writertest::PhotoLike(6, 512, 300);  // 600 KiB: threads by default
  std::string files[2];
  // The first writer has a handler and asks for four threads, the second has none and uses one.
  // Equal bytes then mean that the handler kept the first off the threaded path.
  for (int i = 0; i < 2; ++i) {
    REALobject writer =
        i == 0 ? Writer(Cancel::Never) : host().Adopt(host().NewObject(w::kClass, true, false));
    host().Set(writer, w::kThreads, RBInteger(i == 0 ? 4 : 1));
    ASSERT_TRUE(WriteAll(writer, image, false));
    ASSERT_TRUE(host().Call(writer, w::kWriteEnd));
    REALstring png = host().Call(writer, w::kFinish);
    ASSERT_NE(png, nullptr);
    files[i] = host().Bytes(host().Adopt(png));
  }
  // Compared inside EXPECT_TRUE, so a mismatch prints the message and not two whole PNG files.
  EXPECT_TRUE(files[0] == files[1]) << "with a Progress handler the image data were not libpng's";
  // The counter-check: the same image with four threads and no handler must give different bytes.
  // If it did not, the equality above would prove nothing about threads.
  REALobject threaded = host().Adopt(host().NewObject(w::kClass, true, false));
  host().Set(threaded, w::kThreads, RBInteger(4));
  ASSERT_TRUE(WriteAll(threaded, image, false));
  ASSERT_TRUE(host().Call(threaded, w::kWriteEnd));
  REALstring png = host().Call(threaded, w::kFinish);
  ASSERT_NE(png, nullptr);
  EXPECT_FALSE(host().Bytes(host().Adopt(png)) == files[1]) << "four threads wrote libpng's stream";
}

// Without a handler nothing is raised and nothing changes.
TEST_P(ProgressTestEvents, ObjectsWithoutHandlers) {
  REALobject reader = NewReader(false);
  ASSERT_TRUE(OpenData(reader, readertest::PatternPNG(3, 300, false)));
  ASSERT_TRUE(Apply(reader));
  EXPECT_TRUE(ReadPicture(reader));
  EXPECT_TRUE(host().ProgressEvents(reader).empty());
  REALobject writer = host().Adopt(host().NewObject(w::kClass, false));
  EXPECT_TRUE(WriteAll(writer, writertest::Pattern(2, 3, 300), false));
  EXPECT_TRUE(host().ProgressEvents(writer).empty());
}

// A handler that drops the program's last reference: the running call ends
// as usual and the object goes only then.
TEST_P(ProgressTestEvents, AHandlerReleasingItsObjectIsSafe) {
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "and cancels" : "and goes on");
    // Not adopted, unlike elsewhere, because the handler itself gives this reference back and it
    // must be released only once.
    REALobject reader = host().NewObject(r::kClass, true, true);  // the program's only reference
    ASSERT_TRUE(OpenData(reader, readertest::PatternPNG(5, 50, true)));
    ASSERT_TRUE(Apply(reader));
    bool released = false;
    host().OnProgress(reader, [&](RBInteger, RBInteger) {
      // Fifty rows bring up to fifty events when the handler goes on; the flag limits the release
      // to the first of them.
      if (!released) host().Release(reader);
      released = true;
      return cancel;
    });
    EXPECT_EQ(ReadPicture(reader), !cancel);
    // Checked once the call has returned: the plugin has to hold the object while it runs and let
    // go at its end. The test must not use the reader after this.
    EXPECT_FALSE(host().IsAlive(reader)) << "the reader outlived its last reference";

    REALobject writer = host().NewObject(w::kClass, true, true);
    bool dropped = false;
    host().OnProgress(writer, [&](RBInteger, RBInteger) {
      if (!dropped) host().Release(writer);
      dropped = true;
      return cancel;
    });
    // The handler runs only once rows are written, in the last call WriteAll makes, so the earlier
    // steps still have the program's reference and no step follows its loss.
    EXPECT_EQ(WriteAll(writer, writertest::Pattern(2, 4, 50), false), !cancel);
    EXPECT_FALSE(host().IsAlive(writer)) << "the writer outlived its last reference";
    // Collected inside the loop, so a problem is reported under the trace of the round that caused
    // it.
    for (const std::string& problem : host().TakeProblems()) ADD_FAILURE() << problem;
  }
}

INSTANTIATE_BOTH_ATTACHMENTS(ProgressTestEvents);

// Animations count the image's rows once a frame (and for a hidden default
// image), whatever each frame's size: the events rise steadily to the total
// across frames, reading and writing; a cancel stops the frame it falls in.
TEST_F(ProgressTest, AnimationsCountRowsAcrossFrames) {
  for (const char* name : {"dispose-and-blend-ops", "hidden-default-image"}) {
    SCOPED_TRACE(name);
    const pngtest::ApngImage& image = pngtest::ApngFixtureNamed(name).image;
    // Every frame counts the full image height even if it is smaller. Three frames and a hidden
    // default image of height 10, for example, would make (3 + 1) * 10 = 40.
    const RBInteger total = RBInteger(image.frames.size() + (image.hiddenDefault ? 1 : 0)) * image.height;
    REALobject reader = AppliedWithProgress(pngtest::ApngFixtureNamed(name).bytes);
    Answer(reader, Cancel::Never);
    for (size_t i = 0; i < image.frames.size(); ++i) ASSERT_TRUE(host().Call<bool>(reader, r::kReadFrame));
    ExpectSteadyEvents(reader, total);

    REALobject writer = Writer(Cancel::Never);
    ASSERT_TRUE(host().Call<bool>(writer, w::kOpenWriteDestination, REALfolderItem(nullptr)));
    // Loads one image into the writer: its size, its type and its RGBA rows cut from the flat
    // buffer. It runs again for later frames, whose size may differ from that of the animation.
    auto hold = [&](const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height) {
      host().SetInteger(writer, "Width", width);
      host().SetInteger(writer, "Height", height);
      host().SetInteger(writer, "Type", 6);
      writertest::Rows rows;
      for (uint32_t y = 0; y < height; ++y)
        rows.emplace_back(pixels.begin() + y * width * 4, pixels.begin() + (y + 1) * width * 4);
      std::vector<REALobject> blocks;
      for (const auto& row : rows) {
        REALmemoryBlock block = host().Adopt(host().NewMemoryBlock(RBInteger(row.size())));
        std::copy(row.begin(), row.end(), host().BlockBytes(block));
        blocks.push_back(block);
      }
      return host().Call<bool>(writer, w::kSetRows, host().Adopt(host().NewObjectArray(blocks)));
    };
    // The first image held must have the full size, because the header is set from it: the hidden
    // default image if there is one, otherwise frame 0.
    ASSERT_TRUE(
        hold(image.hiddenDefault ? image.defaultPixels : image.frames[0].pixels, image.width, image.height));
    ASSERT_TRUE(host().Call<bool>(writer, w::kSetHeader, false, RBInteger(-1), RBInteger(-1)));
    ASSERT_TRUE(host().Call<bool>(writer, w::kSetAnimation, RBInteger(image.frames.size()), RBInteger(0),
                                  image.hiddenDefault));
    ASSERT_TRUE(host().Call<bool>(writer, w::kWriteInfo));
    // A hidden default image is not a frame, so it is written with kWriteRows before the first
    // kWriteFrame.
    if (image.hiddenDefault) ASSERT_TRUE(host().Call<bool>(writer, w::kWriteRows));
    for (size_t i = 0; i < image.frames.size(); ++i) {
      const pngtest::ApngFrame& f = image.frames[i];
      // Without a hidden default image frame 0 is already held from before the header. In every
      // other case the writer still has the previous image and needs the new one first.
      if (i > 0 || image.hiddenDefault) ASSERT_TRUE(hold(f.pixels, f.width, f.height));
      ASSERT_TRUE(host().Call<bool>(writer, w::kWriteFrame, RBInteger(f.x), RBInteger(f.y), 0.1,
                                    RBInteger(f.dispose), RBInteger(f.blend)));
    }
    ASSERT_TRUE(host().Call<bool>(writer, w::kWriteEnd));
    ExpectSteadyEvents(writer, total);
  }
  // Cancelled in the second frame: that frame fails, and the reader is done.
  REALobject reader = AppliedWithProgress(pngtest::ApngFixtureNamed("dispose-and-blend-ops").bytes);
  const RBInteger height = pngtest::ApngFixtureNamed("dispose-and-blend-ops").image.height;
  // The first frame ends with done equal to the height, which is not yet greater, so the first
  // True falls in the second frame.
  host().OnProgress(reader, [height](RBInteger done, RBInteger) { return done > height; });
  EXPECT_TRUE(host().Call<bool>(reader, r::kReadFrame));
  EXPECT_FALSE(host().Call<bool>(reader, r::kReadFrame));
  // The picture of the first frame must not remain as if it were the result of the cancelled one.
  EXPECT_EQ(host().GetObject(reader, "Pict"), nullptr);
  EXPECT_EQ(Messages(reader, "Error"), std::vector<std::string>({"Cancelled"}));
}

// Hosts before 2012 read the older declaration layout: the handler comes
// through the event's copy there.
class OldHostProgressTest : public ProgressTest {
 protected:
  standin::HostOptions HostOptions() override {
    standin::HostOptions options;
    // Any version before 2012 selects the older layout; the tests below then run the same helpers
    // as on a newer host.
    options.version = 2011.4;
    return options;
  }
};

using OldHostProgressTestEvents = BothAttachments<OldHostProgressTest>;

TEST_P(OldHostProgressTestEvents, EventsReachTheHandler) {
  REALobject reader = AppliedWithProgress(readertest::PatternPNG(3, 10, false));
  ASSERT_TRUE(ReadPicture(reader));
  ExpectSteadyEvents(reader, 10);
  // Cancelling at the last row makes the write fail, yet all events up to 10 of 10 have been
  // raised, so the steady check still applies.
  REALobject writer = Writer(Cancel::Last);
  EXPECT_FALSE(WriteAll(writer, writertest::Pattern(0, 3, 10), false));
  ExpectSteadyEvents(writer, 10);
}

INSTANTIATE_BOTH_ATTACHMENTS(OldHostProgressTestEvents);
