// The reader as it stands, over libpng with APNG: an animated PNG reads as
// its default image (the IDAT image, hidden or not), exactly and without an
// event, as it did before libpng knew the animation chunks; a damaged
// animation whose default image is whole reads the same.
#include "apng_fixture.h"
#include "apng_reference.h"
#include "reader_fixture.h"

using namespace readertest;

namespace {

// The default image's rows as the reader delivers them: RGBA, 8-bit or
// (Keep16Bit) 16-bit big-endian, palettes expanded.
std::vector<uint8_t> DefaultImageRows(const pngtest::ApngImage& image) {
  const std::vector<uint8_t>& pixels = image.hiddenDefault ? image.defaultPixels : image.frames[0].pixels;
  if (image.colorType != 3) return pixels;
  std::vector<uint8_t> rgba;
  for (uint8_t index : pixels) {
    rgba.insert(rgba.end(), image.palette.begin() + index * 3, image.palette.begin() + index * 3 + 3);
    rgba.push_back(index < image.paletteAlpha.size() ? image.paletteAlpha[index] : 255);
  }
  return rgba;
}

using ReaderAnimationEvents = BothAttachments<ReaderTest>;

TEST_P(ReaderAnimationEvents, AnAnimationReadsAsItsDefaultImage) {
  for (const pngtest::ApngFixture& fixture : pngtest::ApngFixtures()) {
    SCOPED_TRACE(fixture.name);
    const pngtest::ApngImage& image = fixture.image;
    REALobject reader = NewReader();
    ASSERT_TRUE(OpenData(reader, fixture.bytes));
    if (image.bitDepth == 16) host().Set(reader, kKeep16Bit, true);
    ASSERT_TRUE(Apply(reader, -1.0));
    EXPECT_EQ(host().GetInteger(reader, "Width"), image.width);
    EXPECT_EQ(host().GetInteger(reader, "Height"), image.height);
    EXPECT_EQ(host().GetInteger(reader, "ColorType"), 6);
    const RBInteger rowBytes = RowBytes(reader);
    ASSERT_EQ(rowBytes, RBInteger(image.width * (image.bitDepth == 16 ? 8 : 4)));
    std::vector<uint8_t> rows;
    for (uint32_t y = 0; y < image.height; ++y) {
      std::vector<uint8_t> row = ReadRowInto(reader, kReadRow, rowBytes);
      ASSERT_EQ(row.size(), size_t(rowBytes)) << "row " << y;
      rows.insert(rows.end(), row.begin(), row.end());
    }
    EXPECT_EQ(rows, DefaultImageRows(image));
    for (const standin::EventRecord& event : host().Events(reader))
      ADD_FAILURE() << event.event << ": " << event.message;
  }
}

INSTANTIATE_BOTH_ATTACHMENTS(ReaderAnimationEvents);

}  // namespace

// ---- Frames composited as a viewer shows them.
namespace {

using Canvas = std::vector<uint32_t>;

// What the reader composites for a 16-bit file: its samples cut to 8 bits
// first, as the pictures are.
pngtest::ApngImage EightBit(pngtest::ApngImage image) {
  if (image.bitDepth != 16) return image;
  auto high = [](std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> cut;
    for (size_t i = 0; i < pixels.size(); i += 2) cut.push_back(pixels[i]);
    pixels = cut;
  };
  for (pngtest::ApngFrame& frame : image.frames) high(frame.pixels);
  high(image.defaultPixels);
  image.bitDepth = 8;
  return image;
}

Canvas Samples(const readertest::Image& image) {
  Canvas samples;
  for (const RGBA& p : image) samples.insert(samples.end(), {p.red, p.green, p.blue, p.alpha});
  return samples;
}

// The picture the reader shows is 32-bit: a transparent pixel's colour is
// not kept apart from its alpha by every host, so compare colours only
// where some alpha is left.
Canvas Visible(Canvas samples) {
  for (size_t i = 0; i < samples.size(); i += 4)
    if (samples[i + 3] == 0) samples[i] = samples[i + 1] = samples[i + 2] = 0;
  return samples;
}

}  // namespace

class ReaderFramesTest : public ReaderTest {
 protected:
  bool ReadFrame(REALobject reader) { return host().Call<bool>(reader, kReadFrame); }
  RBInteger Count(REALobject reader) { return host().Call<RBInteger>(reader, kFrameCount); }

  struct Control {
    RBInteger x = -1, y = -1, width = -1, height = -1, numerator = -1, denominator = -1, dispose = -1,
              blend = -1;
  };
  bool ReadControl(REALobject reader, Control* c) {
    return host().Call<bool>(reader, kReadFrameControl, &c->x, &c->y, &c->width, &c->height, &c->numerator,
                             &c->denominator, &c->dispose, &c->blend);
  }
};

// Every dispose and blend op, a hidden default image, frames at offsets,
// 16-bit and palette frames: after each ReadFrame, Pict and Mask show the
// reference's canvas, and ReadFrameControl and FrameDelay tell the frame.
TEST_F(ReaderFramesTest, EachFrameIsTheReferenceCanvas) {
  for (const pngtest::ApngFixture& fixture : pngtest::ApngFixtures()) {
    if (fixture.fault) continue;
    SCOPED_TRACE(fixture.name);
    const pngtest::ApngImage& image = fixture.image;
    const std::vector<Canvas> expected = pngtest::ReferenceCanvases(EightBit(image));
    REALobject reader = Applied(fixture.bytes, -1.0);
    EXPECT_EQ(Count(reader), RBInteger(image.frames.size()));
    EXPECT_EQ(host().Call<RBInteger>(reader, kPlayCount), RBInteger(image.plays));
    EXPECT_EQ(host().Call<bool>(reader, kDefaultImageIsFrame), !image.hiddenDefault);
    for (size_t i = 0; i < image.frames.size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i));
      ASSERT_TRUE(ReadFrame(reader));
      EXPECT_EQ(Visible(Samples(PictureImage(reader))), Visible(expected[i]));
      const pngtest::ApngFrame& f = image.frames[i];
      Control c;
      ASSERT_TRUE(ReadControl(reader, &c));
      EXPECT_EQ(
          std::vector<RBInteger>(
              {c.x, c.y, c.width, c.height, c.numerator, c.denominator, c.dispose, c.blend}),
          std::vector<RBInteger>({RBInteger(f.x), RBInteger(f.y), RBInteger(f.width), RBInteger(f.height),
                                  f.delayNumerator, f.delayDenominator, f.dispose, f.blend}));
      const double delay = double(f.delayNumerator) / (f.delayDenominator ? f.delayDenominator : 100);
      EXPECT_DOUBLE_EQ(host().Call<double>(reader, kFrameDelay), delay);
    }
    EXPECT_FALSE(ReadFrame(reader)) << "no frame after the last";
    EXPECT_TRUE(Messages(reader, "Error").empty());
  }
}

// A still PNG is an animation of one frame, the image, shown at once; the
// picture and row reads start from the first row and cannot follow it.
TEST_F(ReaderFramesTest, AStillImageIsOneFrame) {
  for (bool interlace : {false, true}) {
    SCOPED_TRACE(interlace ? "interlaced" : "not interlaced");
    REALobject reader = Applied(PatternPNG(5, 4, true, interlace), -1.0);
    EXPECT_EQ(Count(reader), 1);
    EXPECT_EQ(host().Call<RBInteger>(reader, kPlayCount), 0);
    EXPECT_TRUE(host().Call<bool>(reader, kDefaultImageIsFrame));
    Control none;
    EXPECT_FALSE(ReadControl(reader, &none)) << "no frame read yet";
    ASSERT_TRUE(ReadFrame(reader));
    EXPECT_EQ(PictureImage(reader), PatternImage(5, 4, true));
    Control c;
    ASSERT_TRUE(ReadControl(reader, &c));
    EXPECT_EQ(std::vector<RBInteger>({c.x, c.y, c.width, c.height, c.dispose, c.blend}),
              std::vector<RBInteger>({0, 0, 5, 4, 0, 0}));
    EXPECT_EQ(host().Call<double>(reader, kFrameDelay), 0.0);
    EXPECT_FALSE(ReadFrame(reader));
    EXPECT_FALSE(ReadPicture(reader));
    EXPECT_TRUE(ReadRowInto(reader, kReadRow, 20).empty());
  }
  // Rows read first: the frames would start in the middle of the image.
  REALobject reader = Applied(PatternPNG(5, 4, true), -1.0);
  EXPECT_FALSE(ReadRowInto(reader, kReadRow, 20).empty());
  EXPECT_FALSE(ReadFrame(reader));
  // Frames are pictures, 8-bit: Keep16Bit rows are for the row reads.
  REALobject wide = NewReader();
  ASSERT_TRUE(OpenData(wide, PatternPNG(2, 2, true)));
  host().Set(wide, kKeep16Bit, true);
  ASSERT_TRUE(Apply(wide, -1.0));
  EXPECT_FALSE(ReadFrame(wide));
}

// Each kind of damage once: the frames before it read whole; the damaged
// one ends ReadFrame with Error. AllowDamaged keeps the last whole frame
// shown; without it the pictures go.
TEST_F(ReaderFramesTest, DamageEndsTheFramesAfterTheWholeOnes) {
  struct Case {
    const char* fixture;
    size_t whole;  // frames that read before the damage
  };
  const Case cases[] = {
      {"sequence-number-skipped", 2},
      {"frame-outside-canvas", 1},
      {"frame-count-mismatch", 3},
      {"missing-fcTL", 1},
  };
  for (const Case& c : cases) {
    for (bool allowDamaged : {false, true}) {
      SCOPED_TRACE(std::string(c.fixture) + (allowDamaged ? ", AllowDamaged" : ""));
      const pngtest::ApngFixture& fixture = pngtest::ApngFixtureNamed(c.fixture);
      const std::vector<Canvas> expected = pngtest::ReferenceCanvases(fixture.image);
      REALobject reader = NewReader();
      ASSERT_TRUE(OpenData(reader, fixture.bytes));
      host().Set(reader, kAllowDamaged, allowDamaged);
      ASSERT_TRUE(Apply(reader, -1.0));
      for (size_t i = 0; i < c.whole; ++i) {
        ASSERT_TRUE(ReadFrame(reader)) << "frame " << i;
        EXPECT_EQ(Visible(Samples(PictureImage(reader))), Visible(expected[i])) << "frame " << i;
      }
      EXPECT_TRUE(Messages(reader, "Error").empty());
      EXPECT_FALSE(ReadFrame(reader));
      EXPECT_EQ(Messages(reader, "Error").size(), 1u);
      if (allowDamaged) {
        EXPECT_EQ(Visible(Samples(PictureImage(reader))), Visible(expected[c.whole - 1]));
      } else {
        EXPECT_EQ(host().GetObject(reader, "Pict"), nullptr);
        EXPECT_EQ(host().GetObject(reader, "Mask"), nullptr);
      }
      EXPECT_FALSE(ReadFrame(reader)) << "a failed reader stays failed";
    }
  }
}

// Each frame's own rows through NextFrame: its width, its height, its
// pixels as the file holds them (16-bit with Keep16Bit, palettes expanded),
// the hidden default image skipped; then no frame more, and no ReadFrame,
// ReadPicture or second start.
TEST_F(ReaderFramesTest, NextFrameGivesEachFramesOwnRows) {
  for (const pngtest::ApngFixture& fixture : pngtest::ApngFixtures()) {
    if (fixture.fault) continue;
    SCOPED_TRACE(fixture.name);
    const pngtest::ApngImage& image = fixture.image;
    REALobject reader = NewReader();
    ASSERT_TRUE(OpenData(reader, fixture.bytes));
    if (image.bitDepth == 16) host().Set(reader, kKeep16Bit, true);
    ASSERT_TRUE(Apply(reader, -1.0));
    const size_t pixel = image.bitDepth == 16 ? 8 : 4;
    for (size_t i = 0; i < image.frames.size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i));
      const pngtest::ApngFrame& f = image.frames[i];
      ASSERT_TRUE(host().Call<bool>(reader, kNextFrame));
      const RBInteger rowBytes = RowBytes(reader);
      ASSERT_EQ(rowBytes, RBInteger(f.width * pixel));
      std::vector<uint8_t> rows;
      // Every other frame read only in part: the rest is skipped.
      const uint32_t read = i % 2 ? f.height / 2 : f.height;
      for (uint32_t y = 0; y < read; ++y) {
        std::vector<uint8_t> row = ReadRowInto(reader, kReadRow, rowBytes);
        ASSERT_EQ(row.size(), size_t(rowBytes));
        rows.insert(rows.end(), row.begin(), row.end());
      }
      pngtest::ApngImage one = image;
      one.hiddenDefault = false;
      one.frames = {f};
      std::vector<uint8_t> want = DefaultImageRows(one);
      want.resize(rows.size());
      EXPECT_EQ(rows, want);
      Control c;
      ASSERT_TRUE(ReadControl(reader, &c));
      EXPECT_EQ(
          std::vector<RBInteger>({c.x, c.y, c.width, c.height}),
          std::vector<RBInteger>({RBInteger(f.x), RBInteger(f.y), RBInteger(f.width), RBInteger(f.height)}));
    }
    EXPECT_FALSE(host().Call<bool>(reader, kNextFrame));
    EXPECT_FALSE(ReadFrame(reader));
    EXPECT_FALSE(ReadPicture(reader));
    EXPECT_TRUE(Messages(reader, "Error").empty()) << ::testing::PrintToString(Messages(reader, "Error"));
  }
  // Rows read first: the frames would begin in the middle of the image.
  REALobject reader = Applied(pngtest::ApngFixtureNamed("dispose-and-blend-ops").bytes, -1.0);
  EXPECT_FALSE(ReadRowInto(reader, kReadRow, RowBytes(reader)).empty());
  EXPECT_FALSE(host().Call<bool>(reader, kNextFrame));
  // Not with ReadFrame, either way round.
  REALobject composited = Applied(pngtest::ApngFixtureNamed("dispose-and-blend-ops").bytes, -1.0);
  ASSERT_TRUE(ReadFrame(composited));
  EXPECT_FALSE(host().Call<bool>(composited, kNextFrame));
  EXPECT_TRUE(ReadRowInto(composited, kReadRow, 64).empty());
}

// A first frame's fcTL that libpng drops (it then takes the default image
// for a hidden one) ends ReadFrame and NextFrame with libpng's warning as
// Error; the file still reads as a still image.
TEST_F(ReaderFramesTest, AFirstFrameControlLibpngDropsIsAnError) {
  const pngtest::ApngImage& image = pngtest::ApngFixtureNamed("single-frame").image;
  struct Case {
    std::string png;
    const char* error;
  };
  const Case cases[] = {
      {pngtest::ApngWithFirstFrameField(image, 8, 1), "fcTL for the first frame must have zero offset"},
      {pngtest::ApngWithFirstFrameField(image, 4, image.height - 1),
       "size in first frame's fcTL must match the size in IHDR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    for (const auto* call : {&kReadFrame, &kNextFrame}) {
      REALobject reader = Applied(c.png, -1.0);
      EXPECT_FALSE(host().Call<bool>(reader, *call));
      EXPECT_EQ(Messages(reader, "Error"), std::vector<std::string>({c.error}));
    }
    REALobject still = Applied(c.png, -1.0);
    EXPECT_TRUE(ReadPicture(still));
  }
}

// Image data with a byte after the zlib stream: the fast decode path falls
// back and plain libpng reads the first frame again (libpng only warns);
// every frame is the reference's, read composited and as rows. (Behind a
// hidden default image libpng's APNG reading takes that byte for the next
// frame's data, with or without the fast path.)
TEST_F(ReaderFramesTest, TheFastPathFallingBackInTheFirstFrame) {
  for (const char* name : {"dispose-and-blend-ops"}) {
    SCOPED_TRACE(name);
    const pngtest::ApngImage& image = pngtest::ApngFixtureNamed(name).image;
    std::vector<pngtest::RawChunk> chunks = pngtest::ApngChunks(image);
    for (pngtest::RawChunk& c : chunks)
      if (c.type == "IDAT") c.data += std::string(1, '\0');
    const std::string png = pngtest::JoinChunks(chunks);
    const std::vector<Canvas> expected = pngtest::ReferenceCanvases(image);
    REALobject reader = Applied(png, -1.0);
    for (size_t i = 0; i < image.frames.size(); ++i) {
      ASSERT_TRUE(ReadFrame(reader)) << "frame " << i << ::testing::PrintToString(Messages(reader, "Error"))
                                     << ::testing::PrintToString(Messages(reader, "Warning"));
      EXPECT_EQ(Visible(Samples(PictureImage(reader))), Visible(expected[i])) << "frame " << i;
    }
    EXPECT_TRUE(Messages(reader, "Error").empty());
    REALobject rows = Applied(png, -1.0);
    ASSERT_TRUE(host().Call<bool>(rows, kNextFrame));
    EXPECT_EQ(ReadRowInto(rows, kReadRow, RowBytes(rows)).size(), size_t(image.frames[0].width * 4));
    EXPECT_TRUE(Messages(rows, "Error").empty());
  }
}
