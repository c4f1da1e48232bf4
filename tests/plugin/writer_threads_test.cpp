// WriteRows' own filtering and compression: on one thread libpng's very
// bytes, on several a file that libpng and a second decoder read back to the
// rows; pictures, one-call saves, a failing destination and the property.
#include <sys/stat.h>

#include <cstring>

#include "picture_util.h"
#include "png_chunks.h"
#include "png_unfilter.h"
#include "writer_fixture.h"

namespace writertest {
namespace {

const int kTypes[] = {0, 2, 3, 4, 6};
const std::vector<RBColor> kPaletteColors = {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};

class WriterThreadsTest : public WriterTest {
 protected:
  // The PNG the writer makes of image: its rows at once through WriteRows
  // on threads (0 automatic), or one by one through WriteRow (libpng's
  // own path) when threads is negative.
  std::string Write(const Image& image, RBInteger threads, RBInteger filter = -1, RBInteger level = -1,
                    bool interlace = false) {
    REALobject w = NewWriter();
    EXPECT_TRUE(OpenMemory(w));
    SetSize(w, image);
    if (threads >= 0) host().Set(w, kThreads, threads);
    if (image.type == 3) {
      EXPECT_TRUE(SetPaletteData(w, Colors(kPaletteColors)));
    }
    if (threads >= 0) {
      EXPECT_TRUE(SetRows(w, image.rows));
    }
    EXPECT_TRUE(SetHeader(w, interlace, filter, level));
    if (image.type == 3) {
      EXPECT_TRUE(SetPalette(w));
    }
    EXPECT_TRUE(WriteInfo(w));
    if (threads >= 0) {
      EXPECT_TRUE(WriteRows(w));
    } else {
      for (const auto& row : interlace ? PassRows(image) : image.rows) WriteRow(w, Block(row));
    }
    EXPECT_TRUE(WriteEnd(w));
    EXPECT_EQ(EventTexts(w), std::vector<std::string>());
    return Finish(w);
  }

  // libpng and the independent decoder both give back the image's rows.
  void ExpectRows(const std::string& png, const Image& image) {
    pngtest::DecodedPng decoded = pngtest::DecodePng(png);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.rows, image.rows);
    Rows unfiltered;
    size_t rowBytes = size_t(image.width) * ChannelsOf(image.type);
    ASSERT_TRUE(pngtest::Unfilter(pngtest::ImageDataStream(png), rowBytes, ChannelsOf(image.type),
                                  uint32_t(image.rows.size()), &unfiltered));
    EXPECT_EQ(unfiltered, image.rows);
  }
};

std::string Name(int type, uint32_t width, size_t height) {
  return "type " + std::to_string(type) + " " + std::to_string(width) + "x" + std::to_string(height);
}

TEST_F(WriterThreadsTest, OneThreadWritesLibpngsOwnFile) {
  for (int type : kTypes) {
    for (uint32_t width : {1u, 2u, 3u, 70u}) {
      for (uint32_t height : {1u, 2u, 5u}) {
        Image image = Pattern(type, width, height);
        for (RBInteger filter : {-1, 0, 4, 248}) {
          SCOPED_TRACE(Name(type, width, height) + " filter " + std::to_string(filter));
          EXPECT_EQ(Write(image, 1, filter), Write(image, -1, filter));
        }
      }
    }
  }
  Image image = Pattern(6, 5, 7);
  EXPECT_EQ(Write(image, 1, -1, 9), Write(image, -1, -1, 9));
  EXPECT_EQ(Write(image, 1, 248, 0), Write(image, -1, 248, 0));
  // Adam7 in one stream (an image too small for strips) is libpng's too.
  EXPECT_EQ(Write(image, 8, -1, -1, true), Write(image, -1, -1, -1, true));
  EXPECT_EQ(Write(image, 1, 248, 9, true), Write(image, -1, 248, 9, true));
}

// libpng still sees every palette row: an index past the palette fails the
// end with libpng's error, on every path.
using WriterThreadsEvents = BothAttachments<WriterThreadsTest>;

TEST_P(WriterThreadsEvents, PaletteIndexCheckStaysLibpngs) {
  Image image = Pattern(3, 40, 30, 4);
  std::vector<std::string> events[3];
  const RBInteger kPaths[] = {-1, 1, 4};
  for (int i = 0; i < 3; ++i) {
    REALobject w = NewWriter();
    ASSERT_TRUE(OpenMemory(w));
    SetSize(w, image);
    host().Set(w, kThreads, kPaths[i] < 0 ? 0 : kPaths[i]);
    ASSERT_TRUE(SetPaletteData(w, Colors({RGB(0, 0, 0), RGB(255, 255, 255)})));
    ASSERT_TRUE(SetRows(w, image.rows));
    ASSERT_TRUE(SetHeader(w));
    ASSERT_TRUE(SetPalette(w));
    ASSERT_TRUE(WriteInfo(w));
    if (kPaths[i] < 0) {
      for (const auto& row : image.rows) WriteRow(w, Block(row));
    } else {
      ASSERT_TRUE(WriteRows(w));
    }
    EXPECT_FALSE(WriteEnd(w));
    events[i] = EventTexts(w);
  }
  EXPECT_EQ(events[0], std::vector<std::string>{"Error: Wrote palette index exceeding num_palette"});
  EXPECT_EQ(events[1], events[0]);
  EXPECT_EQ(events[2], events[0]);
}

// Fewer rows than threads, one-pixel widths: whatever Threads asks, such
// images are one stream (strips of a row are the encoder's own tests).
TEST_F(WriterThreadsTest, ThreadedFilesDecodeToTheRows) {
  for (int type : kTypes) {
    for (uint32_t width : {1u, 2u, 3u}) {
      for (uint32_t height : {1u, 2u, 3u, 7u}) {
        Image image = Pattern(type, width, height);
        for (RBInteger threads : {2, 4, 8}) {
          SCOPED_TRACE(Name(type, width, height) + " threads " + std::to_string(threads));
          ExpectRows(Write(image, threads), image);
        }
      }
    }
  }
}

TEST_F(WriterThreadsTest, LargeImageOnThreadsIsLibpngsChunkingAndAboutItsSize) {
  Image image = PhotoLike(6, 512, 600);  // 1.2 MB filtered: four strips
  std::string single = Write(image, 1);
  for (RBInteger threads : {3, 4, 16}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    std::string threaded = Write(image, threads);
    ExpectRows(threaded, image);
    std::vector<pngtest::Chunk> chunks = pngtest::Chunks(threaded);
    std::vector<uint32_t> idat;
    for (const pngtest::Chunk& c : chunks) {
      if (c.type == "IDAT") idat.push_back(c.length);
    }
    ASSERT_GT(idat.size(), 2u);
    for (size_t i = 0; i + 1 < idat.size(); ++i) EXPECT_EQ(idat[i], 8192u) << "IDAT " << i;
    EXPECT_LE(threaded.size(), single.size() + single.size() / 100);
  }
}

// Adam7 images are cut into strips too (each pass's rows, strips across
// passes): the file decodes to the image and stays about libpng's size.
TEST_F(WriterThreadsTest, InterlacedImagesOnThreads) {
  for (int type : {0, 2, 6}) {
    SCOPED_TRACE(type);
    Image image = PhotoLike(type, 1000, 700);
    std::string single = Write(image, 1, -1, -1, true);
    EXPECT_TRUE(single == Write(image, -1, -1, -1, true)) << "one thread is not libpng's file";
    std::string threaded = Write(image, 4, -1, -1, true);
    EXPECT_FALSE(threaded == single) << "no strips";
    pngtest::DecodedPng decoded = pngtest::DecodePng(threaded);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.interlace, 1);
    EXPECT_EQ(decoded.rows, image.rows);
    EXPECT_LE(threaded.size(), single.size() + single.size() / 200);
  }
}

// Each strip boundary costs a block header and a flush; strips sized from
// how well the image compresses keep that within 0.5%, or 256 bytes for a
// file under 64 KiB, whatever Threads asks. The gradients compressed 4 to
// 10% worse on threads before, and 1 x 64 RGBA on 64 threads to 9.8 times
// its size.
TEST_F(WriterThreadsTest, StripsCostAtMostHalfAPercentOr256Bytes) {
  struct Case {
    const char* name;
    int type;
    uint32_t width, height;
    std::vector<RBInteger> threads;
  };
  const Case cases[] = {
      {"grey-alpha gradient", 4, 1500, 1500, {8, 33}},
      {"RGB gradient", 2, 2049, 700, {8, 33}},
      {"RGBA column", 6, 1, 64, {64}},
  };
  for (const Case& c : cases) {
    Image image;
    image.type = c.type;
    image.width = c.width;
    const int channels = ChannelsOf(c.type);
    for (uint32_t y = 0; y < c.height; ++y) {
      std::vector<uint8_t> row(size_t(c.width) * channels);
      for (uint32_t x = 0; x < c.width; ++x) {
        for (int k = 0; k < channels; ++k) {
          const uint32_t v =
              k % 2 == 0 ? x * 255 / (c.width > 1 ? c.width - 1 : 1) : y * 255 / (c.height - 1);
          row[size_t(x) * channels + k] = uint8_t(k == 2 ? (v + y) / 2 : v);
        }
      }
      image.rows.push_back(row);
    }
    const size_t single = Write(image, 1).size();
    const size_t bound = single < 65536 ? 256 : single / 200;
    for (RBInteger threads : c.threads) {
      SCOPED_TRACE(std::string(c.name) + ", Threads " + std::to_string(threads));
      const std::string threaded = Write(image, threads);
      EXPECT_LE(threaded.size(), single + bound) << "one thread: " << single;
      ExpectRows(threaded, image);
    }
  }
}

TEST_F(WriterThreadsTest, PicturesAndOneCallSavesDecodeToTheirPixels) {
  // Big enough to be cut into strips when the count is automatic.
  const int w = 600, h = 600;
  picture_util::Rgba rgba = picture_util::TestPattern(w, h, 5);
  REALpicture pic = Keep(picture_util::NewPictureFromRgba(host(), rgba, w, h));
  REALstring data = host().CallGlobal<REALstring>(pngzux::global::kPictureToString2, pic, 0.0f);
  ASSERT_NE(data, nullptr);
  Keep(data);
  pngtest::DecodedPng decoded = pngtest::DecodePng(host().Bytes(data));
  ASSERT_TRUE(decoded.ok) << decoded.error;
  ASSERT_EQ(decoded.rows.size(), size_t(h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(decoded.rows[y][x * 3 + c], rgba[(size_t(y) * w + x) * 4 + c]) << x << "," << y;
      }
    }
  }

  REALobject writer = NewWriter();
  host().Set(writer, kThreads, 3);
  ASSERT_TRUE(OpenMemory(writer));
  ASSERT_TRUE(host().Call<bool>(writer, kSetRGBPicture, pic, REALpicture(nullptr)));
  ASSERT_TRUE(SetHeader(writer));
  ASSERT_TRUE(WriteInfo(writer));
  ASSERT_TRUE(WriteRows(writer));
  ASSERT_TRUE(WriteEnd(writer));
  pngtest::DecodedPng fromWriter = pngtest::DecodePng(Finish(writer));
  ASSERT_TRUE(fromWriter.ok) << fromWriter.error;
  EXPECT_EQ(fromWriter.rows, decoded.rows);
}

// The destination fails while the strips are still being compressed: the
// threads are stopped, Error fires once, nothing reports success.
TEST_P(WriterThreadsEvents, FailingDestinationStopsTheThreadsAndFails) {
  struct stat info;
  if (stat("/dev/full", &info) != 0) GTEST_SKIP() << "/dev/full is absent";
  Image image = PhotoLike(6, 700, 600);  // more than the 1 MiB stream buffer
  REALobject w = NewWriter();
  host().Set(w, kThreads, 4);
  ASSERT_TRUE(OpenFile(w, "/dev/full"));
  SetSize(w, image);
  ASSERT_TRUE(SetRows(w, image.rows));
  ASSERT_TRUE(SetHeader(w));
  ASSERT_TRUE(WriteInfo(w));
  EXPECT_FALSE(WriteRows(w));
  EXPECT_EQ(EventTexts(w), std::vector<std::string>{"Error: Write Error"});
  EXPECT_FALSE(WriteEnd(w));
  EXPECT_EQ(ErrorCount(w), 2u);
}

// The Error handler runs after the threads have stopped: it may change the
// rows' memory blocks (ThreadSanitizer sees any thread still reading them).
TEST_P(WriterThreadsEvents, ErrorHandlerRunsWithNoThreadReadingTheRows) {
  struct stat info;
  if (stat("/dev/full", &info) != 0) GTEST_SKIP() << "/dev/full is absent";
  Image image;
  image.type = 6;
  image.width = 1600;
  uint32_t state = 99;
  // Noise, 7.7 MB: the stream buffer (1 MiB) fills while most strips are
  // still being compressed.
  for (int y = 0; y < 1200; ++y) {
    std::vector<uint8_t> row(1600 * 4);
    for (uint8_t& b : row) {
      state = state * 1664525u + 1013904223u;
      b = uint8_t(state >> 24);
    }
    image.rows.push_back(row);
  }
  std::vector<REALmemoryBlock> blocks;
  std::vector<REALobject> objects;
  for (const auto& row : image.rows) {
    blocks.push_back(Block(row));
    objects.push_back(reinterpret_cast<REALobject>(blocks.back()));
  }
  REALobject w = NewWriter();
  host().Set(w, kThreads, 8);
  ASSERT_TRUE(OpenFile(w, "/dev/full"));
  SetSize(w, image);
  ASSERT_TRUE(SetRows(w, Keep(host().NewObjectArray(objects))));
  ASSERT_TRUE(SetHeader(w));
  ASSERT_TRUE(WriteInfo(w));
  host().OnEvent(w, [&](const standin::EventRecord&) {
    for (REALmemoryBlock block : blocks) memset(host().BlockBytes(block), 0, size_t(host().BlockSize(block)));
  });
  EXPECT_FALSE(WriteRows(w));
  host().OnEvent(w, {});
  EXPECT_EQ(EventTexts(w), std::vector<std::string>{"Error: Write Error"});
}

INSTANTIATE_BOTH_ATTACHMENTS(WriterThreadsEvents);

TEST_F(WriterThreadsTest, ThreadsPropertyStartsAutomaticAndKeepsItsValue) {
  REALobject w = NewWriter();
  EXPECT_EQ(host().Get(w, kThreads), RBInteger(0));
  host().Set(w, kThreads, 6);
  EXPECT_EQ(host().Get(w, kThreads), RBInteger(6));
  // Any value writes a correct file: negative is automatic, a huge one is
  // capped.
  Image image = Pattern(2, 9, 20);
  for (RBInteger threads : {RBInteger(-3), RBInteger(1) << 30}) ExpectRows(Write(image, threads), image);
}

}  // namespace
}  // namespace writertest
