// Rows written by PNGWriterZUX come back from libpng byte for byte, for
// every colour type, with and without interlacing, to memory and to a file,
// from rows the writer holds (SetRows, WriteRows) and from the caller's own
// blocks (WriteRow).
#include <tuple>

#include "writer_fixture.h"

namespace writertest {
namespace {

enum class Feed { HeldRows, RowByRow };
enum class Destination { Memory, File };

struct RoundTrip {
  int type;
  bool interlace;
  Feed feed;
  Destination destination;
};

std::string Name(const ::testing::TestParamInfo<RoundTrip>& info) {
  const RoundTrip& c = info.param;
  return "Type" + std::to_string(c.type) + (c.interlace ? "Adam7" : "Plain") +
         (c.feed == Feed::HeldRows ? "WriteRows" : "WriteRow") +
         (c.destination == Destination::Memory ? "Memory" : "File");
}

std::vector<RoundTrip> AllCases() {
  std::vector<RoundTrip> cases;
  for (int type : {0, 2, 3, 4, 6}) {
    for (bool interlace : {false, true}) {
      for (Feed feed : {Feed::HeldRows, Feed::RowByRow}) {
        for (Destination destination : {Destination::Memory, Destination::File}) {
          cases.push_back({type, interlace, feed, destination});
        }
      }
    }
  }
  return cases;
}

class WriterRoundTrip : public WriterTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(WriterRoundTrip, RowsComeBackUnchanged) {
  const RoundTrip& c = GetParam();
  // 13 x 11 leaves every Adam7 pass partly filled.
  Image image = Pattern(c.type, 13, 11);
  TempDir dir;
  std::string path = dir.File("out.png");
  REALobject w = NewWriter();

  if (c.destination == Destination::Memory) {
    ASSERT_TRUE(OpenMemory(w));
  } else {
    ASSERT_TRUE(OpenFile(w, path));
  }
  SetSize(w, image);
  host().SetInteger(w, "Height", RBInteger(image.rows.size()));
  if (c.feed == Feed::HeldRows) {
    ASSERT_TRUE(SetRows(w, image.rows));
  }
  ASSERT_TRUE(SetHeader(w, c.interlace));
  if (c.type == 3) {
    ASSERT_TRUE(SetPaletteData(w, Colors({RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)})));
    ASSERT_TRUE(SetPalette(w));
  }
  ASSERT_TRUE(WriteInfo(w));
  if (c.feed == Feed::HeldRows) {
    ASSERT_TRUE(WriteRows(w));
  } else {
    for (const auto& row : c.interlace ? PassRows(image) : image.rows) WriteRow(w, Block(row));
  }
  ASSERT_TRUE(WriteEnd(w));

  std::string bytes;
  if (c.destination == Destination::Memory) {
    RBEncoding encoding = 0;
    bytes = Finish(w, &encoding);
    EXPECT_EQ(encoding, kEncodingNone);
  } else {
    bool isNil = false;
    Finish(w, nullptr, &isNil);
    EXPECT_TRUE(isNil) << "Finish of a file destination";
    CloseDestination(w);
    bytes = pngtest::ReadFile(path);
  }
  EXPECT_TRUE(host().Events(w).empty()) << ::testing::PrintToString(EventTexts(w));

  pngtest::DecodedPng png = pngtest::DecodePng(bytes);
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_EQ(bytes.compare(0, 8, pngtest::kPngSignature, 8), 0);
  EXPECT_EQ(png.chunks.back().type, "IEND");
  EXPECT_EQ(png.width, image.width);
  EXPECT_EQ(png.height, image.rows.size());
  EXPECT_EQ(png.bitDepth, 8);
  EXPECT_EQ(png.colorType, c.type);
  EXPECT_EQ(png.interlace, c.interlace ? 1 : 0);
  EXPECT_EQ(png.rows, image.rows);
}

INSTANTIATE_TEST_SUITE_P(AllTypes, WriterRoundTrip, ::testing::ValuesIn(AllCases()), Name);

// Filter and compression reach libpng: SetHeader(true, 0, level) filters
// every row of all seven passes with type None, and the level decides the
// compressed size; the image stays the same.
TEST_F(WriterTest, FilterAndCompressionReachLibpng) {
  Image image = Pattern(2, 40, 30);
  std::string stored, smallest;
  for (RBInteger level : {RBInteger(0), RBInteger(9)}) {
    REALobject w = NewWriter();
    ASSERT_TRUE(OpenMemory(w));
    SetSize(w, image);
    ASSERT_TRUE(SetRows(w, image.rows));
    ASSERT_TRUE(SetHeader(w, true, 0, level));
    ASSERT_TRUE(WriteInfo(w));
    ASSERT_TRUE(WriteRows(w));
    ASSERT_TRUE(WriteEnd(w));
    (level == 0 ? stored : smallest) = Finish(w);
  }
  for (const std::string* bytes : {&stored, &smallest}) {
    pngtest::DecodedPng png = pngtest::DecodePng(*bytes);
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.interlace, 1);
    EXPECT_EQ(png.rows, image.rows);
    std::vector<int> filters = pngtest::FilterTypes(png);
    ASSERT_FALSE(filters.empty());
    EXPECT_EQ(filters, std::vector<int>(filters.size(), 0));
  }
  // Level 0 stores: the data is larger than the raw pixels.
  EXPECT_GT(stored.size(), size_t(40 * 30 * 3));
  EXPECT_LT(smallest.size(), stored.size());
}

// A filter given as one type (Sub, Up, Average, Paeth) is used for every row.
TEST_F(WriterTest, OneFilterTypeForEveryRow) {
  Image image = Pattern(6, 16, 8);
  for (RBInteger filter : {RBInteger(1), RBInteger(2), RBInteger(3), RBInteger(4)}) {
    REALobject w = NewWriter();
    ASSERT_TRUE(OpenMemory(w));
    SetSize(w, image);
    ASSERT_TRUE(SetRows(w, image.rows));
    ASSERT_TRUE(SetHeader(w, false, filter));
    ASSERT_TRUE(WriteInfo(w));
    ASSERT_TRUE(WriteRows(w));
    ASSERT_TRUE(WriteEnd(w));
    pngtest::DecodedPng png = pngtest::DecodePng(Finish(w));
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.rows, image.rows);
    EXPECT_EQ(pngtest::FilterTypes(png), std::vector<int>(8, int(filter))) << "filter " << filter;
  }
}

}  // namespace
}  // namespace writertest
