// Rows from memory blocks: SetRows, WriteRows and WriteRow, and the bounds
// that keep libpng inside the rows and blocks it is given.
#include "writer_fixture.h"

namespace writertest {
namespace {

class RowsTest : public WriterTest {
 protected:
  // Memory destination, header and information written for image, with
  // Height as given (the host program may set it to anything).
  void Prepare(REALobject w, const Image& image, RBInteger height, bool interlace = false) {
    ASSERT_TRUE(OpenMemory(w));
    SetSize(w, image);
    host().SetInteger(w, "Height", height);
    ASSERT_TRUE(SetHeader(w, interlace));
    ASSERT_TRUE(WriteInfo(w));
  }
};

TEST_F(RowsTest, EmptyArrayGivesHeightZero) {
  REALobject w = NewWriter();
  host().SetInteger(w, "Height", 5);
  EXPECT_TRUE(SetRows(w, Rows{}));
  EXPECT_EQ(host().GetInteger(w, "Height"), 0);
}

TEST_F(RowsTest, SetRowsSetsHeightOnly) {
  REALobject w = NewWriter();
  host().SetInteger(w, "Width", 7);
  host().SetInteger(w, "Type", 6);
  EXPECT_TRUE(SetRows(w, Pattern(0, 2, 3).rows));
  EXPECT_EQ(host().GetInteger(w, "Height"), 3);
  EXPECT_EQ(host().GetInteger(w, "Width"), 7);
  EXPECT_EQ(host().GetInteger(w, "Type"), 6);
  EXPECT_EQ(host().GetInteger(w, "bpc"), 0);
  EXPECT_EQ(host().GetInteger(w, "Rowbytes"), 0);
}

using WriterRowsEvents = BothAttachments<RowsTest>;

TEST_P(WriterRowsEvents, NilElementOrBlockWithoutBytesIsRefused) {
  struct Case {
    const char* name;
    std::function<REALarray()> rows;
  };
  const Case cases[] = {
      {"nil element",
       [&] {
         return Keep(host().NewObjectArray({Block({1, 2, 3}), nullptr}));
       }},
      {"block of size 0",
       [&] {
         return Keep(host().NewObjectArray({Block({1, 2, 3}), Block({})}));
       }},
  };
  for (const Case& c : cases) {
    REALobject w = NewWriter();
    EXPECT_FALSE(SetRows(w, c.rows())) << c.name;
    EXPECT_EQ(Exceptions(), std::vector<std::string>{"NilObjectException: Row is nil"}) << c.name;
    // No rows are held afterwards.
    ASSERT_TRUE(OpenMemory(w));
    host().SetInteger(w, "Width", 3);
    host().SetInteger(w, "Height", 2);
    ASSERT_TRUE(SetHeader(w));
    ASSERT_TRUE(WriteInfo(w));
    EXPECT_FALSE(WriteRows(w)) << c.name;
    EXPECT_EQ(EventTexts(w), std::vector<std::string>{"Error: No rows to write"}) << c.name;
  }
}

// The program shrinks the array while SetRows reads it: the missing index
// is reported as out of bounds, then as a nil row.
TEST_F(RowsTest, ArrayShrinkingWhileReadIsRefused) {
  REALobject w = NewWriter();
  REALarray rows = BlockArray(Pattern(0, 2, 3).rows);
  host().ShrinkAfterReads(rows, 1);
  EXPECT_FALSE(SetRows(w, rows));
  std::vector<standin::RaisedException> raised = host().TakeExceptions();
  ASSERT_EQ(raised.size(), 2u);
  EXPECT_EQ(raised[0].className, "OutOfBoundsException");
  EXPECT_NE(raised[0].message.find("but value is 2."), std::string::npos) << raised[0].message;
  EXPECT_EQ(raised[1].className + ": " + raised[1].message, "NilObjectException: Row is nil");
}

// SetRows keeps the blocks' addresses, not their bytes: a change before
// WriteRows is in the image.
TEST_F(RowsTest, BlocksAreBorrowedNotCopied) {
  REALobject w = NewWriter();
  Image image = Pattern(0, 3, 2);
  std::vector<REALobject> blocks = {Block(image.rows[0]), Block(image.rows[1])};
  ASSERT_TRUE(SetRows(w, Keep(host().NewObjectArray(blocks))));
  Prepare(w, image, 2);
  host().BlockBytes(blocks[1])[0] = 99;
  image.rows[1][0] = 99;
  ASSERT_TRUE(WriteRows(w));
  ASSERT_TRUE(WriteEnd(w));
  EXPECT_EQ(pngtest::DecodePng(Finish(w)).rows, image.rows);
}

// WriteRows reads the height of the written header from the rows held:
// fewer rows, or rows shorter than the header's, are refused before libpng
// reads past them.
TEST_P(WriterRowsEvents, WriteRowsStaysInsideTheRows) {
  struct Case {
    const char* name;
    Rows rows;
    RBInteger width, height;
    const char* error;
  };
  const Case cases[] = {
      {"Height above the row count", Pattern(0, 3, 2).rows, 3, 3, "Error: Fewer rows than the image height"},
      {"Width above the rows' length", Pattern(0, 3, 2).rows, 4, 2,
       "Error: Row is shorter than the image row"},
      {"one row shorter than the rest",
       {{1, 2, 3}, {4, 5}},
       3,
       2,
       "Error: Row is shorter than the image row"},
  };
  for (const Case& c : cases) {
    REALobject w = NewWriter();
    ASSERT_TRUE(SetRows(w, c.rows));
    Image header;
    header.type = 0;
    header.width = uint32_t(c.width);
    Prepare(w, header, c.height);
    EXPECT_FALSE(WriteRows(w)) << c.name;
    EXPECT_EQ(EventTexts(w), std::vector<std::string>{c.error}) << c.name;
  }

  REALobject none = NewWriter();
  Prepare(none, Pattern(0, 3, 2), 2);
  EXPECT_FALSE(WriteRows(none));
  EXPECT_EQ(EventTexts(none), std::vector<std::string>{"Error: No rows to write"});
}

// Rows are looked up again when they are written: an array that lost an
// element after SetRows (and with it the block's only reference) is not
// read through the old address.
TEST_P(WriterRowsEvents, ArrayShrunkAfterSetRowsIsRefused) {
  REALobject w = NewWriter();
  Image image = Pattern(0, 3, 3);
  std::vector<REALobject> blocks;
  for (const auto& row : image.rows) {
    REALmemoryBlock block = host().NewMemoryBlock(3);
    std::copy(row.begin(), row.end(), host().BlockBytes(block));
    blocks.push_back(block);
  }
  REALarray rows = Keep(host().NewObjectArray(blocks));
  for (REALobject block : blocks) host().Release(block);  // the array holds them alone
  ASSERT_TRUE(SetRows(w, rows));
  Prepare(w, image, 3);
  host().ShrinkAfterReads(rows, 1);
  EXPECT_FALSE(WriteRows(w));
  EXPECT_EQ(EventTexts(w), std::vector<std::string>{"Error: Fewer rows than the image height"});
}

// WriteRow reads one row of the header (of the pass, when interlaced):
// a shorter block or one without bytes is refused, and the image goes on
// with the next block.
TEST_P(WriterRowsEvents, WriteRowRefusesShortBlocks) {
  for (bool interlace : {false, true}) {
    REALobject w = NewWriter();
    Image image = Pattern(2, 13, 11);
    Prepare(w, image, 11, interlace);
    Rows rows = interlace ? PassRows(image) : image.rows;
    for (size_t i = 0; i < rows.size(); i++) {
      if (i == 2) {
        std::vector<uint8_t> shorter(rows[i].begin(), rows[i].end() - 1);
        WriteRow(w, Block(shorter));
        WriteRow(w, Block({}));
        EXPECT_EQ(EventTexts(w), (std::vector<std::string>{"Error: Row is shorter than the image row",
                                                           "Error: Row has no bytes"}))
            << "interlace " << interlace;
        host().ClearEvents(w);
      }
      WriteRow(w, Block(rows[i]));
    }
    ASSERT_TRUE(WriteEnd(w));
    EXPECT_TRUE(host().Events(w).empty());
    pngtest::DecodedPng png = pngtest::DecodePng(Finish(w));
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.rows, image.rows) << "interlace " << interlace;
  }
}

// A writer writes one image: rows past the last, a second WriteRows, a
// second WriteInfo or WriteEnd would put a second zlib stream or chunks
// after IEND into the file. They are refused and the PNG stays valid.
TEST_P(WriterRowsEvents, OneImagePerWriter) {
  REALobject w = NewWriter();
  Image image = Pattern(3, 4, 2);
  ASSERT_TRUE(OpenMemory(w));
  SetSize(w, image);
  ASSERT_TRUE(SetRows(w, image.rows));
  ASSERT_TRUE(SetHeader(w));
  ASSERT_TRUE(SetPaletteData(w, Colors({RGB(1, 1, 1), RGB(2, 2, 2), RGB(3, 3, 3), RGB(4, 4, 4)})));
  ASSERT_TRUE(SetPalette(w));
  ASSERT_TRUE(WriteInfo(w));
  EXPECT_FALSE(WriteInfo(w));
  WriteRow(w, Block(image.rows[0]));
  EXPECT_FALSE(WriteRows(w)) << "rows already begun";
  WriteRow(w, Block(image.rows[1]));
  WriteRow(w, Block(image.rows[1]));  // one too many
  ASSERT_TRUE(WriteEnd(w));
  EXPECT_FALSE(WriteEnd(w));
  EXPECT_FALSE(WriteRows(w));
  EXPECT_EQ(EventTexts(w),
            (std::vector<std::string>{
                "Error: The image information has already been written",
                "Error: Rows have already been written", "Error: All rows of the image have been written",
                "Error: The image end has been written", "Error: Rows have already been written"}));
  std::string bytes = Finish(w);
  pngtest::DecodedPng png = pngtest::DecodePng(bytes);
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_EQ(png.rows, image.rows);
  EXPECT_EQ(png.CountOf("PLTE"), 1u);
  EXPECT_EQ(png.CountOf("IHDR"), 1u);
  EXPECT_TRUE(png.warnings.empty()) << ::testing::PrintToString(png.warnings);
}

INSTANTIATE_BOTH_ATTACHMENTS(WriterRowsEvents);

// A second SetRows gives up the first array; the rows of the second are written.
TEST_F(RowsTest, SecondSetRowsReplacesTheFirst) {
  REALobject w = NewWriter();
  Image image = Pattern(4, 2, 2);
  REALarray first = BlockArray(Pattern(4, 2, 3).rows);
  RBInteger before = host().RefCount(first);
  ASSERT_TRUE(SetRows(w, first));
  EXPECT_EQ(host().RefCount(first), before + 1);
  ASSERT_TRUE(SetRows(w, image.rows));
  EXPECT_EQ(host().RefCount(first), before);
  Prepare(w, image, 2);
  ASSERT_TRUE(WriteRows(w));
  ASSERT_TRUE(WriteEnd(w));
  EXPECT_EQ(pngtest::DecodePng(Finish(w)).rows, image.rows);
}

}  // namespace
}  // namespace writertest
