// Row reading: full rows, alpha-only and mask-only rows, the blocks that are
// refused, and the end of libpng's row sequence.
#include "reader_fixture.h"

using namespace readertest;

namespace {

// Grey 8-bit, 4 x 2, with grey 50 transparent.
std::string TransparentGrey() {
  pngtest::EncodeOptions o = Format(4, 2, 0, 8);
  o.hasTransparentColor = true;
  o.transparentGray = 50;
  return MakePNG(o, [](uint32_t x, uint32_t y) {
    // Grey 50 sits where x + y is odd, so row 0 is 200 50 200 50 and row 1 is 50 200 50 200.
    // Neighbours differ in both directions, which exposes a result shifted by one pixel or one
    // row.
    return std::vector<uint16_t>{static_cast<uint16_t>((x + y) % 2 ? 50 : 200)};
  });
}

// Each row read moves its reader on by one row, whichever variant is called. Three readers over
// the same data keep the full row, the mask and the alpha in step at row y.
TEST_F(ReaderTest, TransparentGreyRowsMasksAndAlphas) {
  std::string png = TransparentGrey();
  REALobject full = Applied(png);
  // After ApplyOptions the property tells the form of the output, here 6 (RGB with alpha),
  // although the file itself is type 0 (grey).
  EXPECT_EQ(host().GetInteger(full, "ColorType"), 6);
  REALobject mask = Applied(png);
  REALobject alpha = Applied(png);
  for (uint32_t y = 0; y < 2; ++y) {
    std::vector<uint8_t> row = ReadRowInto(full, kReadRow, 16);
    std::vector<uint8_t> m = ReadRowInto(mask, kReadRowMaskOnly, 16);
    std::vector<uint8_t> a = ReadRowInto(alpha, kReadRowAlphaOnly, 16);
    ASSERT_EQ(row.size(), 16u);
    ASSERT_EQ(m.size(), 16u);
    ASSERT_EQ(a.size(), 16u);
    for (uint32_t x = 0; x < 4; ++x) {
      bool transparent = (x + y) % 2;
      uint8_t grey = transparent ? 50 : 200;
      EXPECT_EQ(row[4 * x], grey);
      EXPECT_EQ(row[4 * x + 1], grey);
      EXPECT_EQ(row[4 * x + 2], grey);
      EXPECT_EQ(row[4 * x + 3], transparent ? 0 : 255);
      // Mask and alpha values are packed, one byte per pixel from byte 0, although the block must
      // hold a full row of 16 bytes. The two are inverse: a transparent pixel has mask 255 and
      // alpha 0.
      EXPECT_EQ(m[x], transparent ? 255 : 0);
      EXPECT_EQ(a[x], transparent ? 0 : 255);
    }
    // Past the first Width bytes the full row stays as it was decoded.
    for (size_t i = 4; i < 16; ++i) EXPECT_EQ(m[i], row[i]) << i;
  }
}

TEST_F(ReaderTest, OpaqueRowsHaveFullAlphaAndEmptyMask) {
  std::string png = PatternPNG(5, 1, false);
  // The file has no alpha channel, yet the block still needs 5 * 4 = 20 bytes, because the row is
  // decoded as RGBA with an opaque alpha.
  std::vector<uint8_t> a = ReadRowInto(Applied(png), kReadRowAlphaOnly, 20);
  std::vector<uint8_t> m = ReadRowInto(Applied(png), kReadRowMaskOnly, 20);
  ASSERT_EQ(a.size(), 20u);
  ASSERT_EQ(m.size(), 20u);
  for (int x = 0; x < 5; ++x) {
    EXPECT_EQ(a[x], 255);
    EXPECT_EQ(m[x], 0);
  }
}

using ReaderRowsEvents = BothAttachments<ReaderTest>;

TEST_P(ReaderRowsEvents, ReadRowMakesABlockPerRow) {
  REALobject reader = Applied(PatternPNG(3, 2, true));
  Image image = PatternImage(3, 2, true);
  for (uint32_t y = 0; y < 2; ++y) {
    REALmemoryBlock block = host().Call<REALmemoryBlock>(reader, kReadRowNew);
    ASSERT_NE(block, nullptr);
    // The block is exactly RowBytes long: 3 pixels of 4 bytes.
    EXPECT_EQ(host().BlockSize(block), 12);
    const uint8_t* p = host().BlockBytes(block);
    for (uint32_t x = 0; x < 3; ++x) {
      // Each row is checked against its place in the whole image: y = 1, x = 2 is image[5], so a
      // repeated or skipped row shows up.
      EXPECT_EQ((RGBA{p[4 * x], p[4 * x + 1], p[4 * x + 2], p[4 * x + 3]}), image[y * 3 + x]);
    }
    // Each call hands over a new block which the caller has to release.
    host().Release(block);
  }
  // The image has no more rows.
  EXPECT_EQ(host().Call<REALmemoryBlock>(reader, kReadRowNew), nullptr);
  EXPECT_TRUE(ReadRowInto(reader, kReadRow, 12).empty());
  EXPECT_TRUE(ReadRowInto(reader, kReadRowMaskOnly, 12).empty());
  // Reading past the last row is an ordinary end: nil or false, with no Error event.
  EXPECT_TRUE(host().Events(reader).empty());
}

TEST_P(ReaderRowsEvents, InterlacedRowsComeInSevenPasses) {
  REALobject reader = Applied(PatternPNG(5, 4, true, true));
  // Each pass delivers Height rows, also where the pass holds no pixels. In a 5 x 4 image the
  // third Adam7 pass would start at row 4, which does not exist, yet its four reads still count,
  // making 28 in all.
  for (int i = 0; i < 4 * 7; ++i) {
    REALmemoryBlock block = host().Call<REALmemoryBlock>(reader, kReadRowNew);
    ASSERT_NE(block, nullptr) << i;
    host().Release(block);
  }
  EXPECT_EQ(host().Call<REALmemoryBlock>(reader, kReadRowNew), nullptr);
  EXPECT_TRUE(host().Events(reader).empty());

  // The first reader has used up its rows, so a fresh one checks that the seven passes together
  // build the complete image.
  REALobject whole = Applied(PatternPNG(5, 4, true, true));
  EXPECT_EQ(ReadAllRows(whole, 5, 4, 7), PatternImage(5, 4, true));
}

TEST_F(ReaderTest, RefusedBlocksConsumeNoRow) {
  REALobject reader = Applied(PatternPNG(4, 2, true));
  // The nine refusals, three kinds of block for each of three methods, all go to the same reader,
  // so a single row consumed by mistake would show in the read after the loop.
  for (const auto* read : {&kReadRow, &kReadRowMaskOnly, &kReadRowAlphaOnly}) {
    const auto& declaration = *read;
    SCOPED_TRACE(declaration.declaration);
    EXPECT_FALSE(host().Call<bool>(reader, declaration, static_cast<REALmemoryBlock>(nullptr)));
    EXPECT_TRUE(host().TakeExceptions().empty());
    // One byte short of RowBytes: refused, and not written.
    REALmemoryBlock shortBlock = host().NewMemoryBlock(15);
    EXPECT_FALSE(host().Call<bool>(reader, declaration, shortBlock));
    for (int i = 0; i < 15; ++i) EXPECT_EQ(host().BlockBytes(shortBlock)[i], 0) << i;
    host().Release(shortBlock);
    REALmemoryBlock empty = host().NewMemoryBlock(0);
    EXPECT_FALSE(host().Call<bool>(reader, declaration, empty));
    host().Release(empty);
  }
  // Still at row 0; a larger block than needed is fine.
  std::vector<uint8_t> row = ReadRowInto(reader, kReadRow, 64);
  // The row begins at byte 0 of the larger block, so byte 4 is the red of pixel 1.
  ASSERT_EQ(row.size(), 64u);
  EXPECT_EQ(row[0], Pattern(0, 0).red);
  EXPECT_EQ(row[4], Pattern(1, 0).red);
}

// RowBytes stays 0 until ApplyOptions has run, both on a new reader and on one that only has a
// source. Reading rows too early is refused without an event and does no harm: the same reader
// works normally once Apply succeeds, with 2 * 4 = 8 bytes per row.
TEST_P(ReaderRowsEvents, RowReadsNeedApplyOptions) {
  REALobject reader = NewReader();
  EXPECT_EQ(RowBytes(reader), 0);
  EXPECT_TRUE(ReadRowInto(reader, kReadRow, 64).empty());
  EXPECT_EQ(host().Call<REALmemoryBlock>(reader, kReadRowNew), nullptr);
  ASSERT_TRUE(OpenData(reader, PatternPNG(2, 2, false)));
  EXPECT_EQ(RowBytes(reader), 0);
  EXPECT_TRUE(ReadRowInto(reader, kReadRow, 64).empty());
  EXPECT_TRUE(ReadRowInto(reader, kReadRowAlphaOnly, 64).empty());
  EXPECT_EQ(host().Call<REALmemoryBlock>(reader, kReadRowNew), nullptr);
  EXPECT_TRUE(host().Events(reader).empty());
  ASSERT_TRUE(Apply(reader));
  EXPECT_EQ(RowBytes(reader), 8);
  EXPECT_EQ(ReadRowInto(reader, kReadRow, 8).size(), 8u);
}

INSTANTIATE_BOTH_ATTACHMENTS(ReaderRowsEvents);

TEST_F(ReaderTest, NoRowsAfterReadPicture) {
  REALobject reader = Applied(PatternPNG(2, 2, false));
  // ReadPicture runs through the same row sequence to its end, so afterwards both row methods find
  // nothing left.
  ASSERT_TRUE(ReadPicture(reader));
  EXPECT_TRUE(ReadRowInto(reader, kReadRow, 8).empty());
  EXPECT_EQ(host().Call<REALmemoryBlock>(reader, kReadRowNew), nullptr);
}

TEST_F(ReaderTest, DamagedRowIsOneErrorThenNothing) {
  std::string png = PatternPNG(8, 8, false);
  for (const pngtest::Chunk& c : pngtest::Chunks(png)) {
    // The offset points at the chunk's length field; 4 bytes of length and 4 of type come before
    // the data, so this hits a byte in the middle of the data. XOR with a value other than zero is
    // certain to change it.
    if (c.type == "IDAT") png[c.offset + 8 + c.length / 2] ^= 0x5A;  // breaks the CRC
  }
  REALobject reader = Applied(png);
  int read = 0;
  while (read < 8 && !ReadRowInto(reader, kReadRow, 32).empty()) ++read;
  // Some rows may decode before the damage is reached, so only an upper limit is checked.
  EXPECT_LT(read, 8);
  EXPECT_EQ(Messages(reader, "Error").size(), 1u);
  // Once the decode has failed, further reads give nothing and do not report the error a second
  // time.
  EXPECT_TRUE(ReadRowInto(reader, kReadRow, 32).empty());
  EXPECT_EQ(Messages(reader, "Error").size(), 1u);
}

TEST_F(ReaderTest, HostWithoutBlocksGivesNilAndKeepsTheRow) {
  REALobject reader = Applied(PatternPNG(2, 2, false));
  // Makes the block allocation of the next call fail; the 0 below switches that off again.
  host().FailAllocationAt(1);
  EXPECT_EQ(host().Call<REALmemoryBlock>(reader, kReadRowNew), nullptr);
  host().FailAllocationAt(0);
  std::vector<uint8_t> row = ReadRowInto(reader, kReadRow, 8);
  ASSERT_EQ(row.size(), 8u);
  // Getting row 0 here shows that the failed call had not decoded a row. The block has to be
  // obtained first, or the row would be lost with it.
  EXPECT_EQ(row[0], Pattern(0, 0).red);
}

}  // namespace
