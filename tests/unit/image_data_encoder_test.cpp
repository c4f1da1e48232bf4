// The writer's own filtering and compression of image data against libpng:
// on one thread the very bytes libpng writes, on several a stream that
// inflates to libpng's filtered rows, for every colour type and bit depth.
#include "writer/image_data_encoder.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "png_unfilter.h"
#include "writer/deflate_settings.h"
#include "writer/encoder_threads.h"
#include "writer/image_data_rows.h"
#include "writer/row_filter.h"

namespace {

typedef std::vector<std::vector<uint8_t>> Rows;

struct Format {
  int colorType;
  int bitDepth;
  int channels;
};
const Format kFormats[] = {{0, 1, 1}, {0, 2, 1},  {0, 4, 1},  {0, 8, 1}, {0, 16, 1},
                           {2, 8, 3}, {2, 16, 3}, {3, 1, 1},  {3, 2, 1}, {3, 4, 1},
                           {3, 8, 1}, {4, 8, 2},  {4, 16, 2}, {6, 8, 4}, {6, 16, 4}};
// -1: libpng's default; 0 to 4 one type; flag sums; values whose low bits
// libpng keeps beside the flags.
const int kFilters[] = {-1, 0, 1, 2, 3, 4, 8 | 16, 32 | 128, 248, 0x21, 9};
const int kLevels[] = {-1, 0, 1, 9};

size_t RowBytes(const Format& f, uint32_t width) { return (size_t(width) * f.channels * f.bitDepth + 7) / 8; }

// Smooth runs with noise, so that every filter wins somewhere.
Rows MakeRows(const Format& f, uint32_t width, uint32_t height, uint32_t seed) {
  Rows rows(height, std::vector<uint8_t>(RowBytes(f, width)));
  uint32_t state = seed * 2654435761u + 1;
  for (uint32_t y = 0; y < height; ++y) {
    for (size_t i = 0; i < rows[y].size(); ++i) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      uint8_t smooth = uint8_t(i * 3 + y * 7);
      rows[y][i] = (state % 4 == 0) ? uint8_t(state >> 8) : uint8_t(smooth + (state >> 24) % 5);
    }
    if (f.colorType == 3 && f.bitDepth == 8) {
      for (uint8_t& b : rows[y]) b %= 16;  // within the palette
    }
  }
  return rows;
}

struct Encoded {
  bool ok = false;
  std::vector<uint8_t> stream;
  std::vector<size_t> pieces;
};

void AppendBytes(png_structp png, png_bytep data, size_t length) {
  std::string* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

// libpng's own encoding of the rows: its IDAT data and chunk sizes.
Encoded Libpng(const Format& f, uint32_t width, const Rows& rows, int filter, int level,
               bool interlace = false) {
  Encoded result;
  std::string png;
  png_structp write = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(write);
  if (setjmp(png_jmpbuf(write))) {
    png_destroy_write_struct(&write, &info);
    return result;
  }
  png_set_write_fn(write, &png, AppendBytes, nullptr);
  png_set_IHDR(write, info, width, png_uint_32(rows.size()), f.bitDepth, f.colorType,
               interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  if (f.colorType == 3) {
    png_color palette[256] = {};
    png_set_PLTE(write, info, palette, 1 << (f.bitDepth < 8 ? f.bitDepth : 4));
  }
  if (filter >= 0) png_set_filter(write, PNG_FILTER_TYPE_BASE, filter);
  if (level >= 0) png_set_compression_level(write, level);
  png_write_info(write, info);
  const int passes = interlace ? png_set_interlace_handling(write) : 1;
  for (int pass = 0; pass < passes; ++pass) {
    for (const auto& row : rows) png_write_row(write, row.data());
  }
  png_write_end(write, info);
  png_destroy_write_struct(&write, &info);
  for (size_t at = 8; at + 12 <= png.size();) {
    uint32_t length = uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
                      uint32_t(uint8_t(png[at + 2])) << 8 | uint8_t(png[at + 3]);
    if (png.compare(at + 4, 4, "IDAT") == 0) {
      result.stream.insert(result.stream.end(), png.begin() + at + 8, png.begin() + at + 8 + length);
      result.pieces.push_back(length);
    }
    at += 12 + length;
  }
  result.ok = true;
  return result;
}

// The encoder with the selection and settings libpng would take; stripRows
// 0 sizes the strips from the probes.
Encoded Ours(const Format& f, uint32_t width, const Rows& rows, int filter, int level, unsigned threads,
             uint64_t stripRows, uint64_t* strips = nullptr, bool interlace = false) {
  Encoded result;
  uint32_t height = uint32_t(rows.size());
  unsigned selection = 0;
  if (filter >= 0 && !LibpngFilterSelection(filter, &selection)) return result;
  selection = ImageFilterSelection(selection, f.colorType, f.bitDepth, width, height);
  std::vector<const uint8_t*> pointers;
  for (const auto& row : rows) pointers.push_back(row.data());
  ImageDataRows image;
  if (!image.Init(pointers.data(), width, height, f.channels, f.bitDepth, selection, interlace))
    return result;
  DeflateSettings settings;
  if (!IdatDeflateSettings(level, selection, image.LibpngDataSize(), &settings)) return result;
  ImageDataEncoder encoder;
  if (!encoder.Start(image, settings, threads, 8192, stripRows)) return result;
  const uint8_t* data;
  size_t size;
  while (encoder.NextPiece(&data, &size)) {
    result.stream.insert(result.stream.end(), data, data + size);
    result.pieces.push_back(size);
  }
  if (strips) *strips = encoder.StripCount();
  result.ok = !encoder.Failed();
  return result;
}

std::string Name(const Format& f, uint32_t width, uint32_t height, int filter, int level) {
  return "type " + std::to_string(f.colorType) + " depth " + std::to_string(f.bitDepth) + " " +
         std::to_string(width) + "x" + std::to_string(height) + " filter " + std::to_string(filter) +
         " level " + std::to_string(level);
}

TEST(ImageDataEncoder, OneThreadWritesLibpngsBytes) {
  for (const Format& f : kFormats) {
    for (uint32_t width : {1u, 2u, 3u, 37u}) {
      for (uint32_t height : {1u, 2u, 3u, 9u}) {
        Rows rows = MakeRows(f, width, height, width * 31 + height);
        for (int filter : kFilters) {
          for (int level : kLevels) {
            if (level != -1 && filter != -1 && filter != 248) continue;
            SCOPED_TRACE(Name(f, width, height, filter, level));
            Encoded expected = Libpng(f, width, rows, filter, level);
            ASSERT_TRUE(expected.ok);
            Encoded ours = Ours(f, width, rows, filter, level, 1, 0);
            ASSERT_TRUE(ours.ok);
            EXPECT_EQ(ours.stream, expected.stream);
          }
        }
      }
    }
  }
}

// Adam7: the seven passes' rows, each pass filtered from zeros, in one
// stream: on one strip libpng's bytes, with passes that are empty (images
// narrower or lower than 5 pixels) left out as libpng leaves them.
TEST(ImageDataEncoder, OneStripOfAdam7IsLibpngsBytes) {
  for (const Format& f : kFormats) {
    if (f.bitDepth < 8) continue;  // Adam7 takes whole bytes a pixel
    for (uint32_t width : {1u, 2u, 3u, 5u, 9u, 37u}) {
      for (uint32_t height : {1u, 2u, 4u, 5u, 9u, 20u}) {
        Rows rows = MakeRows(f, width, height, width * 7 + height);
        for (int filter : {-1, 0, 2, 4, 248}) {
          for (int level : {-1, 1}) {
            SCOPED_TRACE(Name(f, width, height, filter, level) + " Adam7");
            Encoded expected = Libpng(f, width, rows, filter, level, true);
            ASSERT_TRUE(expected.ok);
            Encoded ours = Ours(f, width, rows, filter, level, 1, 0, nullptr, true);
            ASSERT_TRUE(ours.ok);
            EXPECT_EQ(ours.stream, expected.stream);
          }
        }
      }
    }
  }
}

// Adam7 in strips, a strip across pass boundaries included: the stream
// inflates to libpng's passes.
TEST(ImageDataEncoder, StripsOfAdam7InflateToLibpngsPasses) {
  for (const Format& f : {Format{2, 8, 3}, Format{6, 16, 4}, Format{0, 8, 1}}) {
    for (uint32_t width : {1u, 3u, 37u}) {
      for (uint32_t height : {3u, 9u, 33u}) {
        Rows rows = MakeRows(f, width, height, width + height);
        for (uint64_t stripRows : {1u, 2u, 5u}) {
          SCOPED_TRACE(Name(f, width, height, -1, -1) + " Adam7, strip rows " + std::to_string(stripRows));
          Encoded expected = Libpng(f, width, rows, -1, -1, true);
          Encoded ours = Ours(f, width, rows, -1, -1, 4, stripRows, nullptr, true);
          ASSERT_TRUE(ours.ok);
          std::vector<uint8_t> ourBytes, libpngBytes;
          ASSERT_TRUE(pngtest::Inflate(ours.stream, &ourBytes));
          ASSERT_TRUE(pngtest::Inflate(expected.stream, &libpngBytes));
          EXPECT_EQ(ourBytes, libpngBytes);
          EXPECT_EQ(ours.stream[0], expected.stream[0]);
          EXPECT_EQ(ours.stream[1], expected.stream[1]);
        }
      }
    }
  }
}

// Strips counted from the probes: never below the minimum, whatever the
// threads; one when boundaries cost much (at level 1 a dictionary makes
// zlib miss the row above in these gradients: 500 bytes a boundary); for
// every kind the boundaries stay within 0.5% (256 bytes under 64 KiB) of
// one stream.
TEST(ImageDataEncoder, StripsFollowWhatTheProbesFind) {
  struct Case {
    const char* name;
    Format format;
    uint32_t width, height;
    int level;
    std::function<uint8_t(uint32_t i, uint32_t y, uint32_t& state)> sample;
    uint64_t fewest, most;  // strips
  };
  const Case cases[] = {
      // 1.4 MB filtered: five strips at most.
      {"noise",
       {6, 8, 4},
       512,
       700,
       -1,
       [](uint32_t, uint32_t, uint32_t& s) { return uint8_t((s = s * 1664525u + 1013904223u) >> 24); },
       5,
       5},
      {"flat", {6, 8, 4}, 512, 700, -1, [](uint32_t, uint32_t, uint32_t&) { return uint8_t(7); }, 1, 5},
      {"gradient",
       {6, 8, 4},
       512,
       700,
       -1,
       [](uint32_t i, uint32_t y, uint32_t&) { return uint8_t((i + y) / 5); },
       1,
       5},
      {"diagonal gradient, palette, level 1",
       {3, 8, 1},
       2048,
       2048,
       1,
       [](uint32_t x, uint32_t y, uint32_t&) { return uint8_t((x + y) % 4096 * 255 / 4095); },
       1,
       1},
      // Every row the same: one stream matches the row above throughout.
      {"rows alike, palette, level 1",
       {3, 8, 1},
       1500,
       1500,
       1,
       [](uint32_t x, uint32_t, uint32_t&) { return uint8_t(x * 255 / 1499); },
       1,
       5},
  };
  for (const Case& c : cases) {
    const size_t rowBytes = RowBytes(c.format, c.width);
    Rows rows(c.height, std::vector<uint8_t>(rowBytes));
    uint32_t state = 1;
    for (uint32_t y = 0; y < c.height; ++y) {
      for (uint32_t i = 0; i < rowBytes; ++i) rows[y][i] = c.sample(i, y, state);
    }
    Encoded single = Ours(c.format, c.width, rows, -1, c.level, 1, 0);
    for (unsigned threads : {2u, 8u, 64u}) {
      SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
      uint64_t strips = 0;
      Encoded ours = Ours(c.format, c.width, rows, -1, c.level, threads, 0, &strips);
      ASSERT_TRUE(ours.ok && single.ok);
      EXPECT_GE(strips, c.fewest);
      EXPECT_LE(strips, c.most);
      const size_t bound = single.stream.size() < 65536 ? 256 : single.stream.size() / 200;
      EXPECT_LE(ours.stream.size(), single.stream.size() + bound);
      Rows decoded;
      ASSERT_TRUE(pngtest::Unfilter(ours.stream, rowBytes, c.format.channels, c.height, &decoded));
      EXPECT_EQ(decoded, rows);
    }
  }
}

// Image data larger than one chunk: the pieces are libpng's IDAT sizes.
TEST(ImageDataEncoder, OneThreadPiecesAreLibpngsChunks) {
  const Format f = {6, 8, 4};
  Rows rows = MakeRows(f, 300, 120, 7);
  for (int level : {0, 6}) {
    Encoded expected = Libpng(f, 300, rows, -1, level);
    Encoded ours = Ours(f, 300, rows, -1, level, 1, 0);
    ASSERT_GT(expected.pieces.size(), 2u);
    EXPECT_EQ(ours.pieces, expected.pieces) << "level " << level;
    EXPECT_EQ(ours.stream, expected.stream) << "level " << level;
  }
}

// Strips down to one row each, more threads than rows: the stream inflates
// to exactly libpng's filtered rows, so the file decodes to the input.
TEST(ImageDataEncoder, StripsInflateToLibpngsFilteredRows) {
  for (const Format& f : kFormats) {
    for (uint32_t width : {1u, 2u, 3u, 37u}) {
      for (uint32_t height : {2u, 3u, 7u}) {
        Rows rows = MakeRows(f, width, height, width + height * 17);
        for (int filter : {-1, 4, 248}) {
          for (int level : {-1, 0}) {
            // Threads and rows a strip: more threads than strips, strips of
            // one row and of two.
            const std::pair<unsigned, uint32_t> kSplits[] = {{2, 1}, {3, 2}, {8, 1}};
            for (auto [threads, stripRows] : kSplits) {
              SCOPED_TRACE(Name(f, width, height, filter, level) + " threads " + std::to_string(threads) +
                           " strip rows " + std::to_string(stripRows));
              Encoded expected = Libpng(f, width, rows, filter, level);
              uint64_t strips = 0;
              Encoded ours = Ours(f, width, rows, filter, level, threads, stripRows, &strips);
              ASSERT_TRUE(ours.ok);
              EXPECT_EQ(strips, (height + stripRows - 1) / stripRows);
              std::vector<uint8_t> ourBytes, libpngBytes;
              ASSERT_TRUE(pngtest::Inflate(ours.stream, &ourBytes));
              ASSERT_TRUE(pngtest::Inflate(expected.stream, &libpngBytes));
              EXPECT_EQ(ourBytes, libpngBytes);
              // libpng's stream header, window narrowed as libpng does.
              EXPECT_EQ(ours.stream[0], expected.stream[0]);
              EXPECT_EQ(ours.stream[1], expected.stream[1]);
              Rows decoded;
              ASSERT_TRUE(pngtest::Unfilter(ours.stream, RowBytes(f, width),
                                            (f.channels * f.bitDepth + 7) / 8, height, &decoded));
              EXPECT_EQ(decoded, rows);
            }
          }
        }
      }
    }
  }
}

// A strip reaches back into the one before through its dictionary: a
// repeating image compresses across strip boundaries as one stream would.
TEST(ImageDataEncoder, StripsUseThePreviousStripAsDictionary) {
  const Format f = {2, 8, 3};
  Rows rows = MakeRows(f, 200, 4, 3);
  for (int y = 0; y < 200; ++y) rows.push_back(rows[y % 4]);
  Encoded single = Ours(f, 200, rows, 0, 6, 1, 0);
  Encoded strips = Ours(f, 200, rows, 0, 6, 8, 8);
  ASSERT_TRUE(single.ok && strips.ok);
  // 26 strips, each a few bytes of flush and no literals of its own.
  EXPECT_LT(strips.stream.size(), single.stream.size() + 26 * 16);
  Rows decoded;
  ASSERT_TRUE(pngtest::Unfilter(strips.stream, 600, 3, uint32_t(rows.size()), &decoded));
  EXPECT_EQ(decoded, rows);
}

// Threads stopped at any point (as before an event, or never started) leave
// their strips to the caller: the stream is the same.
TEST(ImageDataEncoder, StoppedThreadsLeaveTheirStripsToTheCaller) {
  const Format f = {6, 8, 4};
  Rows rows = MakeRows(f, 64, 120, 5);
  std::vector<const uint8_t*> pointers;
  for (const auto& row : rows) pointers.push_back(row.data());
  unsigned selection = ImageFilterSelection(0, 6, 8, 64, 120);
  DeflateSettings settings;
  ASSERT_TRUE(IdatDeflateSettings(-1, selection, LibpngImageDataSize(256, 120), &settings));
  ImageDataRows image;
  ASSERT_TRUE(image.Init(pointers.data(), 64, 120, 4, 8, selection, false));
  std::vector<uint8_t> expected;
  for (int stopAfter : {-1, 0, 1, 5, 30}) {
    SCOPED_TRACE("stop after piece " + std::to_string(stopAfter));
    ImageDataEncoder encoder;
    ASSERT_TRUE(encoder.Start(image, settings, 8, 8192, 3));
    if (stopAfter == 0) encoder.StopWorkers();
    std::vector<uint8_t> stream;
    const uint8_t* data;
    size_t size;
    for (int piece = 1; encoder.NextPiece(&data, &size); ++piece) {
      stream.insert(stream.end(), data, data + size);
      if (piece == stopAfter) encoder.StopWorkers();
    }
    ASSERT_FALSE(encoder.Failed());
    if (stopAfter == -1) expected = stream;
    EXPECT_EQ(stream, expected);
  }
  Rows decoded;
  ASSERT_TRUE(pngtest::Unfilter(expected, 256, 4, 120, &decoded));
  EXPECT_EQ(decoded, rows);
}

TEST(EncoderThreads, CountFollowsRequestSizeAndCores) {
  EXPECT_EQ(EncoderThreads(1, 1u << 30, 16), 1u);
  EXPECT_EQ(EncoderThreads(3, 10, 16), 3u);
  EXPECT_EQ(EncoderThreads(1000000, 10, 16), kMaxEncoderThreads);
  EXPECT_EQ(EncoderThreads(0, kThreadedMinBytes - 1, 16), 1u);
  EXPECT_EQ(EncoderThreads(-5, kThreadedMinBytes - 1, 16), 1u);
  EXPECT_EQ(EncoderThreads(0, 1u << 30, 0), 1u);
  EXPECT_EQ(EncoderThreads(0, 1u << 30, 1), 1u);
  EXPECT_EQ(EncoderThreads(0, 1u << 30, 8), 8u);
  EXPECT_EQ(EncoderThreads(0, 4 * kMinStripBytes, 8), 4u);
}

// As many strips as keep the boundaries at a third of 0.5% of the file (256
// bytes under 64 KiB), none below kMinStripBytes of rows; an image under
// two of those is one.
TEST(EncoderThreads, StripCountFollowsTheEstimates) {
  const uint64_t mib = 1u << 20;
  EXPECT_EQ(StripCountFor(kThreadedMinBytes - 1, 1000, 16, 6), 1u);
  EXPECT_EQ(StripCountFor(100 * mib, 100 * mib, 200, 6), 100 * mib / kMinStripBytes);  // incompressible
  EXPECT_EQ(StripCountFor(100 * mib, 2 * mib, 200, 6), 1 + 2 * mib / 200 / 600);
  EXPECT_EQ(StripCountFor(100 * mib, 2 * mib, 20, 6), 1 + 2 * mib / 200 / 384);   // at least 128
  EXPECT_EQ(StripCountFor(100 * mib, 2 * mib, -40, 9), 1 + 2 * mib / 200 / 384);  // gains too
  EXPECT_EQ(StripCountFor(100 * mib, 60000, 20, 6), 1u);  // a file under 64 KiB: 256 bytes
  EXPECT_EQ(StripCountFor(100 * mib, 60000, 20, 0), 1u);
  EXPECT_EQ(StripCountFor(100 * mib, 2 * mib, kBoundaryCostNotKnown, 6), 1 + 2 * mib / 200 / 768);  // 256
  // zlib's levels 1 to 5: at least 256 a boundary.
  EXPECT_EQ(StripCountFor(100 * mib, 2 * mib, 20, 1), 1 + 2 * mib / 200 / 768);
  EXPECT_EQ(StripCountFor(100 * mib, 2 * mib, 300, 5), 1 + 2 * mib / 200 / 900);
  EXPECT_EQ(MaxStrips(kMinStripBytes - 1), 1u);
  EXPECT_EQ(MaxStrips(10 * kMinStripBytes + 5), 10u);
}

}  // namespace
