// Animated PNGs written with SetAnimation and WriteFrame, read back by
// libpng's own APNG reading (frame for frame, exactly) and by the plugin's
// reader (composited as the reference composites); each refusal once; the
// HDR chunks cICP, mDCV and cLLI written and read back.
#include <cmath>

#include "apng_decode.h"
#include "apng_fixture.h"
#include "apng_reference.h"
#include "file_util.h"
#include "picture_util.h"
#include "png_chunks.h"
#include "writer_fixture.h"

using namespace writertest;

namespace {

namespace r = pngzux::reader;

// Animated PNGs and HDR chunks go through the writer and are read back. HoldFrame gives the writer
// a frame's pixels, and WriteAnimation keeps the call order: open, first image, SetHeader,
// SetAnimation, WriteInfo, frames, WriteEnd. The bytes then go two ways: DecodeApng returns raw
// frames, and the plugin's reader returns composited canvases to compare with the reference. The
// refusal tests bring a writer to a chosen state and match the text of its events. Cutting RGBA
// bytes into rows, as here, needs a width above zero and a whole number of rows.
Rows PixelRows(const std::vector<uint8_t>& pixels, uint32_t width) {
  Rows rows;
  for (size_t at = 0; at < pixels.size(); at += width * 4)
    rows.emplace_back(pixels.begin() + at, pixels.begin() + at + width * 4);
  return rows;
}

// APNG reads a denominator of 0 as 100, so 5/0 is 0.05 seconds. Delays are compared in seconds
// because the writer is given a double and may store another fraction of the same value, such as
// 1/10 for 100/1000.
double Seconds(uint16_t numerator, uint16_t denominator) {
  return double(numerator) / (denominator ? denominator : 100);
}

// SetAnimation, WriteFrame and HoldFrame return the writer's answer without checking it, so the
// refusal tests can use them for calls that must fail. WriteAnimation does check each step.
class WriterAnimationTest : public WriterTest {
 protected:
  // The parameter types turn plain literals into the RBInteger and bool values that Call passes
  // on; tests that call the host directly cast their integers by hand.
  bool SetAnimation(REALobject w, RBInteger frames, RBInteger plays = 0, bool hidden = false) {
    return host().Call<bool>(w, kSetAnimation, frames, plays, hidden);
  }
  bool WriteFrame(REALobject w, RBInteger x, RBInteger y, double delay, RBInteger dispose = 0,
                  RBInteger blend = 0) {
    return host().Call<bool>(w, kWriteFrame, x, y, delay, dispose, blend);
  }
  // The frame's pixels as the rows held: memory blocks, or a picture with
  // its mask.
  bool HoldFrame(REALobject w, const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height,
                 bool picture) {
    // Rows carry no size of their own, so the properties describe the frame before SetRows is
    // called; Type 6 is RGBA. The picture branch sets no property, which leaves the size to come
    // from the picture.
    if (!picture) {
      host().SetInteger(w, "Width", RBInteger(width));
      host().SetInteger(w, "Height", RBInteger(height));
      host().SetInteger(w, "Type", 6);
      return SetRows(w, PixelRows(pixels, width));
    }
    // The RGBA samples are split over two objects: the picture for the colours and the mask for
    // the alpha.
    REALpicture pict = Keep(picture_util::NewPictureFromRgba(host(), pixels, int(width), int(height)));
    REALpicture mask = Keep(picture_util::NewMaskFromRgba(host(), pixels, int(width), int(height)));
    return host().Call<bool>(w, kSetRGBPicture, pict, mask);
  }

  // The fixture's animation through the writer.
  std::string WriteAnimation(const pngtest::ApngImage& image, bool picture, bool interlace) {
    REALobject w = NewWriter();
    EXPECT_TRUE(OpenMemory(w));
    // The image held at SetHeader settles the size of the whole PNG, so it has to be the full one:
    // the hidden default image if there is one, else frame 0.
    const std::vector<uint8_t>& first = image.hiddenDefault ? image.defaultPixels : image.frames[0].pixels;
    EXPECT_TRUE(HoldFrame(w, first, image.width, image.height, picture));
    EXPECT_TRUE(SetHeader(w, interlace));
    EXPECT_TRUE(SetAnimation(w, RBInteger(image.frames.size()), image.plays, image.hiddenDefault));
    EXPECT_TRUE(WriteInfo(w));
    // A hidden default image is image data but no frame of the animation, so it goes out through
    // WriteRows and is not in the count given to SetAnimation.
    if (image.hiddenDefault) EXPECT_TRUE(WriteRows(w));
    for (size_t i = 0; i < image.frames.size(); ++i) {
      const pngtest::ApngFrame& f = image.frames[i];
      // Without a hidden image, frame 0 is still held from before SetHeader and is not loaded
      // again. With one, the writer holds the default image at this point, so frame 0 must be
      // loaded too.
      if (i > 0 || image.hiddenDefault) EXPECT_TRUE(HoldFrame(w, f.pixels, f.width, f.height, picture));
      EXPECT_TRUE(WriteFrame(w, f.x, f.y, Seconds(f.delayNumerator, f.delayDenominator), f.dispose, f.blend))
          << "frame " << i;
    }
    EXPECT_TRUE(WriteEnd(w));
    // Each call has already returned true; this also catches an error event raised by a call that
    // reported success.
    EXPECT_EQ(ErrorCount(w), 0u) << ::testing::PrintToString(EventTexts(w));
    return Finish(w);
  }
};

// The 8-bit RGBA fixtures (every dispose and blend op, a hidden default
// image, one frame), from rows and from pictures, interlaced or not: libpng
// reads back each frame's region, ops, delay and pixels as written, and the
// plugin's reader composites them as the reference does.
TEST_F(WriterAnimationTest, AnimationsReadBackFrameForFrame) {
  for (const pngtest::ApngFixture& fixture : pngtest::ApngFixtures()) {
    const pngtest::ApngImage& image = fixture.image;
    // HoldFrame can only supply 8-bit RGBA, and the fixtures with a fault are not meant to read
    // back.
    if (fixture.fault || image.colorType != 6 || image.bitDepth != 8) continue;
    for (bool picture : {false, true}) {
      for (bool interlace : {false, true}) {
        SCOPED_TRACE(std::string(fixture.name) + (picture ? ", pictures" : ", rows") +
                     (interlace ? ", interlaced" : ""));
        const std::string png = WriteAnimation(image, picture, interlace);
        pngtest::DecodedApng read = pngtest::DecodeApng(png);
        ASSERT_TRUE(read.ok) << read.error << [&] {
          std::string list;
          for (const pngtest::Chunk& c : pngtest::Chunks(png))
            list += " " + c.type + ":" + std::to_string(c.length);
          return list;
        }();
        EXPECT_TRUE(read.warnings.empty()) << ::testing::PrintToString(read.warnings);
        EXPECT_EQ(read.firstFrameHidden, image.hiddenDefault);
        EXPECT_EQ(read.plays, image.plays);
        // DecodeApng lists a hidden default image as its first frame. With three animation frames
        // and a hidden image it returns four, and animation frame 0 is read.frames[1].
        const size_t hidden = image.hiddenDefault ? 1 : 0;
        ASSERT_EQ(read.frames.size(), image.frames.size() + hidden);
        if (hidden) EXPECT_EQ(read.frames[0].pixels, image.defaultPixels);
        for (size_t i = 0; i < image.frames.size(); ++i) {
          const pngtest::ApngFrame& meant = image.frames[i];
          const pngtest::DecodedFrame& got = read.frames[i + hidden];
          SCOPED_TRACE("frame " + std::to_string(i));
          // Comparing the six values as one vector shows them all together when one differs.
          EXPECT_EQ(std::vector<uint32_t>({got.width, got.height, got.x, got.y, got.dispose, got.blend}),
                    std::vector<uint32_t>(
                        {meant.width, meant.height, meant.x, meant.y, meant.dispose, meant.blend}));
          EXPECT_DOUBLE_EQ(Seconds(got.delayNumerator, got.delayDenominator),
                           Seconds(meant.delayNumerator, meant.delayDenominator));
          EXPECT_EQ(got.pixels, meant.pixels);
        }

        // One canvas for each frame, four samples a pixel, at the size of the whole image and not
        // of the frame's region.
        const std::vector<std::vector<uint32_t>> expected = pngtest::ReferenceCanvases(image);
        REALobject reader = Keep(host().NewObject(r::kClass, true));
        ASSERT_TRUE(host().Call<bool>(reader, r::kOpenData, String(png)));
        ASSERT_TRUE(host().Call<bool>(reader, r::kApplyOptions, -1.0, -1.0));
        // Unlike DecodeApng's list, the reader's count leaves out the hidden default image, so i
        // needs no shift here.
        ASSERT_EQ(host().Call<RBInteger>(reader, r::kFrameCount), RBInteger(image.frames.size()));
        for (size_t i = 0; i < image.frames.size(); ++i) {
          ASSERT_TRUE(host().Call<bool>(reader, r::kReadFrame)) << "frame " << i;
          picture_util::Rgba shown = picture_util::ReadRgba(host(), host().GetObject(reader, "Pict"),
                                                            host().GetObject(reader, "Mask"));
          // The samples are widened to the reference's type, and want is a copy because the next
          // loop changes it.
          std::vector<uint32_t> samples(shown.begin(), shown.end()), want = expected[i];
          // The colour under a fully transparent pixel cannot be seen and need not match, so it is
          // cleared on both sides. Alpha is left alone: if the reference has 0 and the reader
          // gives 7, the comparison still fails.
          for (size_t p = 0; p < samples.size(); p += 4)
            if (want[p + 3] == 0)
              samples[p] = samples[p + 1] = samples[p + 2] = want[p] = want[p + 1] = want[p + 2] = 0;
          EXPECT_EQ(samples, want) << "frame " << i;
        }
      }
    }
  }
}

// Each refusal once, with its Error; the animation written before it is
// not harmed by a refused call.
TEST_F(WriterAnimationTest, RefusalsEachRaiseTheirError) {
  // Buffers for a 4 by 4 image and a 2 by 2 frame, four bytes a pixel. The small frame fits inside
  // the image with room to move, so an offset alone decides whether it lies outside.
  const std::vector<uint8_t> opaque(4 * 4 * 4, 0xFF), small(2 * 2 * 4, 0x80);
  // Many steps join a preparing call and the refused call with &&, so false alone could come from
  // the preparation. The error text compared afterwards shows which call failed.
  struct Case {
    const char* name;
    std::function<bool(REALobject)> step;  // the refused call, after the first frame
    const char* error;
  };
  // The loop below has already written one of two declared frames. The first case therefore writes
  // the second with success and is refused at the third. In the next case x = 3 plus a width of 2
  // reaches 5, past the image's 4.
  const Case cases[] = {
      {"a frame past the count",
       [&](REALobject w) { return WriteFrame(w, 0, 0, 0.1) && WriteFrame(w, 0, 0, 0.1); },
       "More frames than SetAnimation declared"},
      {"a frame outside the image",
       [&](REALobject w) { return HoldFrame(w, small, 2, 2, false) && WriteFrame(w, 3, 0, 0.1); },
       "fcTL: frame lies outside the image"},
      {"a negative offset",
       [&](REALobject w) { return HoldFrame(w, small, 2, 2, false) && WriteFrame(w, -1, 0, 0.1); },
       "fcTL: frame lies outside the image"},
      {"an unknown dispose op",
       [&](REALobject w) { return HoldFrame(w, small, 2, 2, false) && WriteFrame(w, 0, 0, 0.1, 3); },
       "fcTL: unknown dispose op"},
      {"an unknown blend op",
       [&](REALobject w) { return HoldFrame(w, small, 2, 2, false) && WriteFrame(w, 0, 0, 0.1, 0, 2); },
       "fcTL: unknown blend op"},
      {"a negative delay",
       [&](REALobject w) { return HoldFrame(w, small, 2, 2, false) && WriteFrame(w, 0, 0, -0.5); },
       "Delay must be 0 to 65535 seconds"},
      {"a frame of another type",
       [&](REALobject w) {
         // Without a mask the held frame has no alpha, so its type is not the RGBA that SetHeader
         // wrote.
         REALpicture pict = Keep(picture_util::NewPictureFromRgba(host(), small, 2, 2));
         return host().Call<bool>(w, kSetRGBPicture, pict, REALpicture(nullptr)) && WriteFrame(w, 0, 0, 0.1);
       },
       "A frame must have the header's Type and BitDepth"},
      {"rows outside WriteFrame", [&](REALobject w) { return WriteRows(w); },
       "An animation's frames are written with WriteFrame"},
      {"the animation after WriteInfo", [&](REALobject w) { return SetAnimation(w, 3); },
       "The animation cannot change once the image information is written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    REALobject w = NewWriter();
    ASSERT_TRUE(OpenMemory(w));
    ASSERT_TRUE(HoldFrame(w, opaque, 4, 4, false));
    ASSERT_TRUE(SetHeader(w));
    // Two frames are declared and one is written below, which leaves room for another. A step that
    // writes a single frame is then refused for its own reason and not for the count.
    ASSERT_TRUE(SetAnimation(w, 2));
    ASSERT_TRUE(WriteInfo(w));
    ASSERT_TRUE(WriteFrame(w, 0, 0, 0.5));
    EXPECT_FALSE(c.step(w));
    // The list must not be empty, or back() on the next line is undefined. Only the last event is
    // compared.
    ASSERT_GE(ErrorCount(w), 1u);
    EXPECT_EQ(EventTexts(w).back(), std::string("Error: ") + c.error);
  }
  {
    SCOPED_TRACE("before WriteInfo, and the first frame");
    REALobject w = NewWriter();
    ASSERT_TRUE(OpenMemory(w));
    ASSERT_TRUE(HoldFrame(w, opaque, 4, 4, false));
    ASSERT_TRUE(SetHeader(w));
    // Each refused call leaves the writer usable, so one writer serves for all three. In the
    // third, 0x7FFFFFFF is 2^31 - 1, which is still in range by itself; the hidden default image
    // adds one more and takes the count past the limit.
    EXPECT_FALSE(SetAnimation(w, 0));
    EXPECT_FALSE(SetAnimation(w, 1, -1));
    EXPECT_FALSE(SetAnimation(w, RBInteger(0x7FFFFFFF), 0, true));
    // As no SetAnimation was accepted, this writes the information of a plain PNG, and the
    // WriteFrame after it has no animation to belong to.
    ASSERT_TRUE(WriteInfo(w));
    EXPECT_FALSE(WriteFrame(w, 0, 0, 0.1));
    EXPECT_EQ(EventTexts(w), std::vector<std::string>({
                                 "Error: acTL: the animation has no frames",
                                 "Error: acTL: play count above 2^31 - 1",
                                 "Error: acTL: frame count above 2^31 - 1",
                                 "Error: SetAnimation must come before WriteInfo for frames",
                             }));
  }
  {
    SCOPED_TRACE("the first frame is the whole image; a hidden one comes first");
    REALobject w = NewWriter();
    ASSERT_TRUE(OpenMemory(w));
    ASSERT_TRUE(HoldFrame(w, small, 2, 2, false));
    // The held rows are 2 pixels wide, but SetHeader reads the Width property and so declares 4 by
    // 2. Width is then switched so that it is 4 for WriteInfo and 2 for WriteFrame, where the
    // first frame is 2 by 2 and does not cover the image.
    host().SetInteger(w, "Width", 4);
    ASSERT_TRUE(SetHeader(w));
    host().SetInteger(w, "Width", 2);
    ASSERT_TRUE(SetAnimation(w, 1));
    host().SetInteger(w, "Width", 4);
    ASSERT_TRUE(WriteInfo(w));
    host().SetInteger(w, "Width", 2);
    EXPECT_FALSE(WriteFrame(w, 0, 0, 0.1));
    // The second writer declares a hidden default image and then skips WriteRows, so the frame
    // comes too early.
    REALobject h = NewWriter();
    ASSERT_TRUE(OpenMemory(h));
    ASSERT_TRUE(HoldFrame(h, opaque, 4, 4, false));
    ASSERT_TRUE(SetHeader(h));
    ASSERT_TRUE(SetAnimation(h, 1, 0, true));
    ASSERT_TRUE(WriteInfo(h));
    EXPECT_FALSE(WriteFrame(h, 0, 0, 0.1));
    EXPECT_EQ(EventTexts(w).back(), "Error: fcTL: the default image's frame is not the whole image");
    EXPECT_EQ(EventTexts(h).back(), "Error: The hidden default image comes first, through WriteRows");
  }
}

// Fewer frames than declared: WriteEnd fails in libpng's words and the old
// file stays as it was.
TEST_F(WriterAnimationTest, AFrameCountMismatchKeepsTheOldFile) {
  TempDir dir;
  const std::string path = dir.File("old.png");
  // The destination exists before the writer opens it, so a failed run has something to lose.
  ASSERT_TRUE(pngtest::WriteFile(path, "old contents"));
  const std::vector<uint8_t> opaque(4 * 4 * 4, 0xFF);
  REALobject w = NewWriter();
  ASSERT_TRUE(OpenFile(w, path));
  ASSERT_TRUE(HoldFrame(w, opaque, 4, 4, false));
  ASSERT_TRUE(SetHeader(w));
  ASSERT_TRUE(SetAnimation(w, 2));
  ASSERT_TRUE(WriteInfo(w));
  ASSERT_TRUE(WriteFrame(w, 0, 0, 0.1));
  EXPECT_FALSE(WriteEnd(w));
  EXPECT_EQ(EventTexts(w), std::vector<std::string>({"Error: Not enough frames written"}));
  // The file is read after the close, so a replacement made while closing would be noticed as
  // well.
  CloseDestination(w);
  EXPECT_EQ(pngtest::ReadFile(path), "old contents");
}

// ---- cICP, mDCV and cLLI.

TEST_F(WriterAnimationTest, HdrChunksRoundTripBeforeThePalette) {
  REALobject w = NewWriter();
  // A palette image of 2 by 2 pixels: type 3, width 2, and rows holding the indices 0 1 and 1 0.
  Image image{3, 2, {{0, 1}, {1, 0}}};
  // An ASSERT inside the lambda leaves only the lambda, not the test. The checks on errors and
  // chunk order after it still run.
  const std::string png = WriteImage(w, image, false, [&] {
    ASSERT_TRUE(SetPaletteData(w, Colors({RGB(0, 0, 0), RGB(255, 255, 255)})));
    ASSERT_TRUE(SetPalette(w));
    ASSERT_TRUE(host().Call<bool>(w, kSetCICP, RBInteger(1), RBInteger(13), RBInteger(0), false));
    // A later call replaces the first: one chunk of each.
    ASSERT_TRUE(host().Call<bool>(w, kSetCICP, RBInteger(9), RBInteger(16), RBInteger(0), true));
    // Eight chromaticities come first, then two luminances. The chunk stores them as whole steps
    // of 0.00002 and 0.0001: 0.708 becomes 35400 and 1000 becomes 10000000. Values that fall on a
    // step come back without rounding loss.
    ASSERT_TRUE(host().Call<bool>(w, kSetMasteringDisplay, 0.708, 0.292, 0.17, 0.797, 0.131, 0.046, 0.3127,
                                  0.329, 1000.0, 0.0001));
    ASSERT_TRUE(host().Call<bool>(w, kSetContentLightLevel, 1000.0, 400.5));
  });
  EXPECT_EQ(ErrorCount(w), 0u) << ::testing::PrintToString(EventTexts(w));
  std::vector<std::string> order;
  for (const pngtest::Chunk& c : pngtest::Chunks(png)) order.push_back(c.type);
  // PNG wants these colour chunks before PLTE and IDAT, although the palette was set first here,
  // so the writer has to order them itself.
  EXPECT_EQ(order, std::vector<std::string>({"IHDR", "cICP", "mDCV", "cLLI", "PLTE", "IDAT", "IEND"}));

  REALobject reader = Keep(host().NewObject(r::kClass, true));
  ASSERT_TRUE(host().Call<bool>(reader, r::kOpenData, String(png)));
  ASSERT_TRUE(host().Call<bool>(reader, r::kApplyOptions, -1.0, -1.0));
  // Starting at -1, which no code point can be, shows an output that the call did not fill in.
  RBInteger primaries = -1, transfer = -1, matrix = -1;
  bool full = false;
  ASSERT_TRUE(host().Call<bool>(reader, r::kReadCICP, &primaries, &transfer, &matrix, &full));
  EXPECT_EQ(std::vector<RBInteger>({primaries, transfer, matrix}), std::vector<RBInteger>({9, 16, 0}));
  EXPECT_TRUE(full);
  double m[10] = {};
  ASSERT_TRUE(host().Call<bool>(reader, r::kReadMasteringDisplay, &m[0], &m[1], &m[2], &m[3], &m[4], &m[5],
                                &m[6], &m[7], &m[8], &m[9]));
  const double want[10] = {0.708, 0.292, 0.17, 0.797, 0.131, 0.046, 0.3127, 0.329, 1000.0, 0.0001};
  // The tolerance is far below one stored step, so it allows for floating-point error but not for
  // a value one step off.
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(m[i], want[i], 1e-9) << i;
  double cll = 0, fall = 0;
  ASSERT_TRUE(host().Call<bool>(reader, r::kReadContentLightLevel, &cll, &fall));
  EXPECT_NEAR(cll, 1000.0, 1e-9);
  EXPECT_NEAR(fall, 400.5, 1e-9);
  EXPECT_TRUE(host().Events(reader).empty());
}

TEST_F(WriterAnimationTest, HdrBadValuesAreRefused) {
  // NaN compares false with everything, so a test such as v < 0 || v > max would let it through.
  // The range check has to be one that NaN fails.
  const double nan = std::nan("");
  struct Case {
    const char* name;
    std::function<bool(REALobject)> call;
    const char* error;
  };
  // The limits follow from the stored integers: 65535 steps of 0.00002 make 1.3107, and 2^31 - 1
  // steps of 0.0001 make 214748.3647.
  const Case cases[] = {
      {"cICP matrix not RGB",
       [&](REALobject w) {
         return host().Call<bool>(w, kSetCICP, RBInteger(9), RBInteger(16), RBInteger(1), true);
       },
       "cICP: matrix coefficients must be 0 for RGB"},
      {"cICP code point past a byte",
       [&](REALobject w) {
         return host().Call<bool>(w, kSetCICP, RBInteger(256), RBInteger(16), RBInteger(0), true);
       },
       "cICP: code points are 0 to 255"},
      {"mDCV chromaticity past 1.3107",
       [&](REALobject w) {
         return host().Call<bool>(w, kSetMasteringDisplay, 2.0, 0.3, 0.2, 0.7, 0.1, 0.05, 0.31, 0.33, 1000.0,
                                  0.0);
       },
       "mDCV: chromaticity outside 0 to 1.3107"},
      {"mDCV luminance NaN",
       [&](REALobject w) {
         return host().Call<bool>(w, kSetMasteringDisplay, 0.7, 0.3, 0.2, 0.7, 0.1, 0.05, 0.31, 0.33, nan,
                                  0.0);
       },
       "mDCV: luminance outside 0 to 214748.3647 cd/m2"},
      {"cLLI negative", [&](REALobject w) { return host().Call<bool>(w, kSetContentLightLevel, -1.0, 10.0); },
       "cLLI: light level outside 0 to 214748.3647 cd/m2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No destination is opened and no header set, so the values must be checked as soon as they
    // are given. The exact event list also requires a single error for each call.
    REALobject w = NewWriter();
    EXPECT_FALSE(c.call(w));
    EXPECT_EQ(EventTexts(w), std::vector<std::string>({std::string("Error: ") + c.error}));
  }
  REALobject w = NewWriter();
  Image image{2, 1, {{1, 2, 3}}};
  // After a complete image its information has long been written, so even valid light levels are
  // refused.
  WriteImage(w, image);
  EXPECT_FALSE(host().Call<bool>(w, kSetContentLightLevel, 1.0, 1.0));
  EXPECT_EQ(EventTexts(w).back(),
            "Error: cICP, mDCV and cLLI cannot change once the image information is written");
}

// The reader takes the first of each where it may stand: one after PLTE, or
// a second of a kind, does not count; a bad length is no chunk.
TEST_F(WriterAnimationTest, HdrChunksOutOfPlaceAreNotRead) {
  REALobject w = NewWriter();
  // A palette image has the PLTE chunk that the cases need as a boundary.
  Image image{3, 1, {{0}}};
  const std::string plain = WriteImage(w, image, false, [&] {
    ASSERT_TRUE(SetPaletteData(w, Colors({RGB(1, 2, 3)})));
    ASSERT_TRUE(SetPalette(w));
  });
  auto with = [&](const std::string& before, const std::string& after) {
    std::string png = plain;
    const std::vector<pngtest::Chunk> chunks = pngtest::Chunks(png);
    // The later position is filled first. Inserting after IHDR first would move the bytes behind
    // it and make chunks[2].offset wrong.
    png.insert(chunks[2].offset, after);   // after PLTE
    png.insert(chunks[1].offset, before);  // after IHDR
    return png;
  };
  // The length is given because the data holds zero bytes; without it the string would end after
  // two bytes. The first byte, 1 or 9, tells afterwards which chunk was read.
  const std::string cicp1 = pngtest::MakeChunk("cICP", std::string("\x01\x0D\x00\x01", 4));
  const std::string cicp9 = pngtest::MakeChunk("cICP", std::string("\x09\x10\x00\x01", 4));
  const std::string cicpShort = pngtest::MakeChunk("cICP", std::string("\x09\x10\x00", 3));
  struct Case {
    const char* name;
    std::string png;
    RBInteger primaries;  // -1: none read
  };
  const Case cases[] = {
      {"after PLTE", with("", cicp9), -1},
      {"two: the first counts", with(cicp1 + cicp9, ""), 1},
      {"a bad length", with(cicpShort, ""), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    REALobject reader = Keep(host().NewObject(r::kClass, true));
    ASSERT_TRUE(host().Call<bool>(reader, r::kOpenData, String(c.png)));
    ASSERT_TRUE(host().Call<bool>(reader, r::kApplyOptions, -1.0, -1.0));
    RBInteger primaries = -1, transfer = -1, matrix = -1;
    bool full = false;
    const bool read = host().Call<bool>(reader, r::kReadCICP, &primaries, &transfer, &matrix, &full);
    EXPECT_EQ(read, c.primaries >= 0);
    // When nothing is read, the value must still be the -1 set above, so a failing ReadCICP has to
    // leave its outputs alone.
    EXPECT_EQ(primaries, c.primaries);
  }
}

}  // namespace
