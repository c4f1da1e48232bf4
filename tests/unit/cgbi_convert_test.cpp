// The CgBI conversion on bytes: what is kept, what is re-compressed, what
// is refused; every input sits in a buffer of exactly its size, so a read
// outside it stops the test under AddressSanitizer.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cgbi_fixture.h"
#include "reader/cgbi.h"
#include "reader/image_data_bound.h"

namespace {

using cgbi::ChunkView;

// Converts from a heap copy of exactly the input's size.
bool Convert(const std::string& input, std::string* output) {
  // An empty input still gets a one-byte block, while the size passed on stays 0.
  std::unique_ptr<unsigned char[]> exact(new unsigned char[input.size() ? input.size() : 1]);
  if (!input.empty()) std::memcpy(exact.get(), input.data(), input.size());
  // The output starts with a marker word. A test can then tell a refusal that left the vector
  // alone from one that cleared it or wrote a part; RefusesBrokenStructureWithoutReadingOutside
  // compares against this word.
  std::vector<unsigned char> png{'u', 'n', 't', 'o', 'u', 'c', 'h', 'e', 'd'};
  bool ok = ConvertCgBIData(exact.get(), input.size(), &png);
  output->assign(png.begin(), png.end());
  return ok;
}

// A PNG that does not split into chunks is recorded as a failure, but the list is returned all the
// same: gtest's ASSERT macros need a function returning void.
std::vector<ChunkView> ChunksOf(const std::string& png) {
  std::vector<ChunkView> chunks;
  EXPECT_TRUE(cgbi::Chunks(png, &chunks));
  return chunks;
}

// Pass "" for b to leave out one type only; a chunk type has four letters, so "" matches none.
std::vector<ChunkView> Without(const std::vector<ChunkView>& chunks, const std::string& a,
                               const std::string& b) {
  std::vector<ChunkView> kept;
  for (const ChunkView& c : chunks)
    if (c.type != a && c.type != b) kept.push_back(c);
  return kept;
}

// A PNG chunk's CRC covers the type and the data but not the length field, so the sum runs over
// the four letters first and goes on over the data.
uint32_t CrcOf(const ChunkView& c) {
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(c.type.data()), 4);
  return uint32_t(crc32(crc, reinterpret_cast<const Bytef*>(c.data.data()), uInt(c.data.size())));
}

// Cumulative bytes that raw inflate yields after each chunk of a stream.
std::vector<size_t> RawPrefixes(const std::vector<std::string>& pieces, int windowBits) {
  // One inflate state serves all pieces, as each goes on where the last one stopped. The sign of
  // windowBits picks the format: 15 expects a zlib header, -15 raw deflate.
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, windowBits), Z_OK);
  std::vector<size_t> sizes;
  size_t total = 0;
  std::vector<unsigned char> out(1 << 16);
  for (const std::string& piece : pieces) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    z.avail_in = uInt(piece.size());
    int rc;
    // A full output buffer may mean more is waiting, so the call repeats. A piece that yields
    // 140,000 bytes takes three rounds: 65,536, 65,536 and 8,928. If the output ends exactly at
    // the buffer's end, the extra call makes no progress, adds 0 and ends the loop with
    // Z_BUF_ERROR.
    do {
      z.next_out = out.data();
      z.avail_out = uInt(out.size());
      rc = inflate(&z, Z_SYNC_FLUSH);
      total += out.size() - z.avail_out;
    } while ((rc == Z_OK && z.avail_out == 0) || (rc == Z_OK && z.avail_in > 0));
    // Pieces after the end of the stream repeat the last total, since inflate yields nothing more.
    sizes.push_back(total);
  }
  inflateEnd(&z);
  return sizes;
}

TEST(CgBIConvert, KeepsEveryOtherChunkByteForByteAndDropsEveryCgBI) {
  cgbi::Options o;
  o.cgbiChunks = 3;
  // The lengths are spelled out because the data hold zero bytes: a plain literal would stop at
  // the first one and leave gAMA empty.
  o.before = {{"gAMA", std::string("\0\0\xb1\x8f", 4)}, {"tEXt", std::string("Comment\0kept", 12)}};
  o.after = {{"tIME", std::string("\x07\xea\x01\x02\x03\x04\x05", 7)}};
  cgbi::Fixture f = cgbi::Make(o);
  std::string out;
  ASSERT_TRUE(Convert(f.png, &out));

  std::vector<ChunkView> in = ChunksOf(f.png), got = ChunksOf(out);
  ASSERT_EQ(out.compare(0, 8, f.png, 0, 8), 0) << "signature";
  for (const ChunkView& c : got) EXPECT_NE(c.type, "CgBI");
  // IDAT is left out on both sides, as its data are compressed anew. CgBI is left out of the input
  // only, so one that stayed in the output would also upset the count.
  std::vector<ChunkView> keptIn = Without(in, "CgBI", "IDAT"), keptOut = Without(got, "IDAT", "");
  ASSERT_EQ(keptIn.size(), keptOut.size());
  for (size_t i = 0; i < keptIn.size(); ++i) EXPECT_EQ(keptIn[i].raw, keptOut[i].raw) << keptIn[i].type;

  // Same order: IHDR first, the extra chunks, all IDATs together, IEND last.
  std::vector<std::string> types;
  for (const ChunkView& c : got) types.push_back(c.type);
  std::vector<std::string> expected{"IHDR", "gAMA", "tEXt"};
  // The output is expected to have as many IDAT chunks as the input, one for each.
  expected.insert(expected.end(), f.idats.size(), "IDAT");
  expected.insert(expected.end(), {"tIME", "IEND"});
  EXPECT_EQ(types, expected);
  for (const ChunkView& c : got) {
    if (c.type == "IDAT") {
      EXPECT_EQ(c.crc, CrcOf(c));
    }
  }
}

TEST(CgBIConvert, TheFixtureReachesFurtherBackThanAShortWindow) {
  // Without this the window test below would prove nothing.
  cgbi::Fixture f = cgbi::Make();
  ASSERT_GT(f.idats.size(), 3u);
  std::string inflated;
  // Minus 8 means raw deflate with a 256-byte window, minus 15 one of 32 KiB. The same data
  // failing with the first and ending properly with the second shows that matches reach back more
  // than 256 bytes.
  EXPECT_EQ(cgbi::InflateRawChunks(f.idats, -8, &inflated), Z_DATA_ERROR);
  ASSERT_EQ(cgbi::InflateRawChunks(f.idats, -15, &inflated), Z_STREAM_END);
  EXPECT_EQ(inflated, f.filtered);
}

TEST(CgBIConvert, IdatChunksFormOneZlibStreamWithASyncFlushPerChunk) {
  cgbi::Fixture f = cgbi::Make();
  std::string out;
  ASSERT_TRUE(Convert(f.png, &out));

  std::string stream = cgbi::IdatData(out), inflated;
  ASSERT_TRUE(cgbi::InflateZlib(stream, &inflated)) << "one complete zlib stream";
  EXPECT_EQ(inflated, f.filtered);

  // Each chunk holds exactly the bytes made for its own input chunk.
  std::vector<std::string> outIdats;
  for (const ChunkView& c : ChunksOf(out))
    if (c.type == "IDAT") outIdats.push_back(c.data);
  ASSERT_EQ(outIdats.size(), f.idats.size());
  // The lists hold running totals, so equal lists mean equal shares: {1000, 2500} on both sides
  // says the second chunk carries 1,500 bytes. This needs the flush after each chunk; without it
  // the compressor could hold bytes back and the totals would lag behind the input's.
  EXPECT_EQ(RawPrefixes(outIdats, 15), RawPrefixes(f.idats, -15));
  // A sync flush ends in an empty stored block, whose length 0 and its complement are the bytes 00
  // 00 FF FF. The last chunk is left out because it ends with the Adler-32 instead.
  for (size_t i = 0; i + 1 < outIdats.size(); ++i)
    EXPECT_EQ(outIdats[i].substr(outIdats[i].size() - 4), std::string("\0\0\xff\xff", 4))
        << "chunk " << i << " ends on a sync flush";
}

TEST(CgBIConvert, OneIdatBecomesACompleteZlibStream) {
  cgbi::Options o;
  // Far more than the compressed data, so they all go into a single IDAT chunk.
  o.idatSize = size_t(1) << 30;
  o.cgbiChunks = 0;  // data without the marker convert all the same
  cgbi::Fixture f = cgbi::Make(o);
  ASSERT_EQ(f.idats.size(), 1u);
  std::string out;
  ASSERT_TRUE(Convert(f.png, &out));
  std::vector<ChunkView> idats;
  for (const ChunkView& c : ChunksOf(out))
    if (c.type == "IDAT") idats.push_back(c);
  ASSERT_EQ(idats.size(), 1u);
  const std::string& z = idats[0].data;
  // Two header bytes and four of Adler-32 make six; a stream with any deflate data is longer.
  ASSERT_GT(z.size(), 6u);
  EXPECT_EQ(z[0] & 0x0F, 8) << "deflate";
  // The two header bytes, read as one big-endian number, must divide by 31: 0x789C is 30,876, or
  // 31 times 996. The casts matter where char is signed, as a byte like 0x9C would turn negative
  // and spoil the OR.
  EXPECT_EQ(((uint8_t(z[0]) << 8) | uint8_t(z[1])) % 31, 0) << "header check bits";
  std::string inflated;
  ASSERT_TRUE(cgbi::InflateZlib(z, &inflated));
  EXPECT_EQ(inflated, f.filtered);
  // Adler-32 starts from 1, not 0, covers the uncompressed bytes and is stored with the highest
  // byte first.
  uLong adler = adler32(1, reinterpret_cast<const Bytef*>(f.filtered.data()), uInt(f.filtered.size()));
  EXPECT_EQ(z.substr(z.size() - 4),
            std::string({char(adler >> 24), char(adler >> 16), char(adler >> 8), char(adler)}));
}

// Chunks beyond the old fixed 10 MiB buffers convert completely.
TEST(CgBIConvert, ChunksOfMoreThanTenMiBConvertCompletely) {
  struct Case {
    const char* name;
    cgbi::Pattern pattern;
    uint32_t width, height;
    size_t idatSize;
    bool bigOutputChunk;
  } cases[] = {
      // A 512 KiB chunk, and a single one, that inflate to over 10 MiB.
      {"flat, 512 KiB chunks", cgbi::Pattern::Flat, 2000, 1400, 512 * 1024, false},
      {"flat, one chunk", cgbi::Pattern::Flat, 2000, 1400, size_t(1) << 30, false},
      // Noise re-compresses to more than 10 MiB in one chunk.
      {"noise, one chunk", cgbi::Pattern::Noise, 2048, 1800, size_t(1) << 30, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cgbi::Options o;
    o.pattern = c.pattern;
    o.width = c.width;
    o.height = c.height;
    o.idatSize = c.idatSize;
    o.level = 6;
    cgbi::Fixture f = cgbi::Make(o);
    // At four bytes a pixel and one filter byte a row, the flat image has 1400 * 8001 = 11,201,400
    // bytes and the noise 1800 * 8193 = 14,747,400, both above 10 MiB (10,485,760).
    ASSERT_GT(f.filtered.size(), size_t(10) << 20);
    std::string out;
    ASSERT_TRUE(Convert(f.png, &out));
    std::string inflated;
    ASSERT_TRUE(cgbi::InflateZlib(cgbi::IdatData(out), &inflated));
    // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of over 10 MiB.
    EXPECT_TRUE(inflated == f.filtered);
    if (c.bigOutputChunk) {
      std::vector<ChunkView> chunks = ChunksOf(out);
      size_t largest = 0;
      for (const ChunkView& chunk : chunks) largest = std::max(largest, chunk.data.size());
      EXPECT_GT(largest, size_t(10) << 20);
    }
  }
}

TEST(CgBIConvert, EveryChunkUpToIendIsWalkedHoweverMany) {
  cgbi::Options o;
  o.idatSize = 20;  // hundreds of IDAT chunks
  for (int i = 0; i < 150; ++i)
    o.before.push_back({"tEXt", "Key" + std::string(1, '\0') + std::to_string(i)});
  cgbi::Fixture f = cgbi::Make(o);
  ASSERT_GT(f.idats.size(), 100u);
  std::string out;
  ASSERT_TRUE(Convert(f.png, &out));
  std::vector<ChunkView> got = ChunksOf(out);
  // IHDR, the 150 tEXt chunks, the IDATs and IEND; the CgBI chunk is gone.
  ASSERT_EQ(got.size(), 1 + 150 + f.idats.size() + 1);
  EXPECT_EQ(got.back().type, "IEND");
  EXPECT_EQ(got.back().raw, cgbi::Chunk("IEND", ""));
  std::string inflated;
  ASSERT_TRUE(cgbi::InflateZlib(cgbi::IdatData(out), &inflated));
  EXPECT_EQ(inflated, f.filtered);
}

TEST(CgBIConvert, NothingAfterIendIsLookedAt) {
  cgbi::Options o;
  // Before IEND the three stray bytes would be refused as a chunk header cut short. Behind it they
  // neither fail the conversion nor reach the output, whose last 12 bytes are IEND's length, type
  // and CRC.
  o.trailer = cgbi::Chunk("tEXt", std::string("After\0end", 9)) + "\xff\xff\xff";  // broken, unread
  cgbi::Fixture f = cgbi::Make(o);
  std::string out;
  ASSERT_TRUE(Convert(f.png, &out));
  EXPECT_EQ(ChunksOf(out).back().type, "IEND");
  EXPECT_EQ(out.substr(out.size() - 12), cgbi::Chunk("IEND", ""));
}

TEST(CgBIConvert, EmptyIdatChunksAndAStreamEndingEarlyAreHarmless) {
  cgbi::Fixture f = cgbi::Make();
  std::string empty = cgbi::Chunk("IDAT", "");
  std::string png = f.png;
  // The search finds the type field; the chunk begins four bytes earlier, at its length.
  size_t first = png.find("IDAT") - 4;
  png.insert(first, empty);
  // Looked up only after the first insertion, which moved everything behind it by 12 bytes.
  size_t iend = png.rfind("IEND") - 4;
  png.insert(iend, empty + cgbi::Chunk("IDAT", "ignored after the end of the stream"));
  std::string out, inflated;
  ASSERT_TRUE(Convert(png, &out));
  ASSERT_TRUE(cgbi::InflateZlib(cgbi::IdatData(out), &inflated));
  EXPECT_EQ(inflated, f.filtered);
}

TEST(CgBIConvert, RefusesBrokenStructureWithoutReadingOutside) {
  cgbi::Fixture f = cgbi::Make();
  std::string sig = f.png.substr(0, 8);
  // An IHDR chunk takes 25 bytes: 4 of length, 4 of type, 13 of data and 4 of CRC.
  std::string ihdr = f.png.substr(8 + 16, 25);  // after the 16-byte CgBI chunk
  ASSERT_EQ(ihdr.substr(4, 4), "IHDR");
  auto lengthField = [](uint32_t n) {
    return std::string({char(n >> 24), char(n >> 16), char(n >> 8), char(n)});
  };
  // IHDR has 13 data bytes, so a length of 14 puts the chunk's end one byte past the input. PNG
  // allows lengths up to 0x7FFFFFFF. With all ones, adding the 12 bytes around the data would wrap
  // to 11 in 32 bits and look small enough to fit.
  struct Case {
    const char* name;
    std::string data;
  } cases[] = {
      {"empty", ""},
      {"seven bytes of signature", sig.substr(0, 7)},
      {"not a PNG", "GIF89a" + f.png.substr(6)},
      {"signature off by one bit", "\x88" + f.png.substr(1)},
      {"a chunk header cut short", sig + ihdr.substr(0, 11)},
      {"length past the end", sig + lengthField(14) + ihdr.substr(4)},
      {"length above PNG's limit", sig + lengthField(0x80000000u) + ihdr.substr(4)},
      {"length of all ones", sig + lengthField(0xFFFFFFFFu) + ihdr.substr(4)},
      {"garbage after the last whole chunk", sig + ihdr + std::string(3, '\0')},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_FALSE(Convert(c.data, &out)) << c.name;
    EXPECT_EQ(out, "untouched") << c.name;
  }
}

TEST(CgBIConvert, TruncatedDataAreRefusedUnlessCutBetweenChunks) {
  cgbi::Options o;
  o.width = 20;
  o.height = 10;
  o.idatSize = 100;
  cgbi::Fixture f = cgbi::Make(o);
  std::vector<ChunkView> chunks = ChunksOf(f.png);
  // The cuts that still convert: after the signature and after each chunk, here 8, 24 (a 16-byte
  // CgBI), 49 (IHDR) and so on. A missing IEND, or even missing image data, is thus no reason to
  // refuse.
  std::vector<size_t> boundaries{8};
  for (const ChunkView& c : chunks) boundaries.push_back(boundaries.back() + c.raw.size());
  for (size_t length = 0; length < f.png.size(); ++length) {
    bool atBoundary = std::find(boundaries.begin(), boundaries.end(), length) != boundaries.end();
    std::string out;
    EXPECT_EQ(Convert(f.png.substr(0, length), &out), atBoundary) << length << " bytes";
  }
}

TEST(CgBIConvert, BrokenRawStreamsAreRefused) {
  cgbi::Fixture f = cgbi::Make();
  struct Case {
    // 0x07 sets the final-block bit and block type 3, which deflate reserves. Read as raw deflate,
    // 0x78 opens a stored block; the length 0x019C and the check 0x0002 that follow are not
    // complements, so the zlib header gives itself away.
    const char* name;
    std::string first;  // replaces the first IDAT's data
  } cases[] = {
      {"reserved block type", std::string("\x07\0\0\0", 4)},
      {"a zlib-wrapped stream", std::string("\x78\x9c\x01\x02\x00", 5)},
  };
  for (const Case& c : cases) {
    cgbi::Options o;
    std::string png = f.png;
    size_t at = png.find("IDAT") - 4;
    // The 12 extra bytes are the old chunk's length, type and CRC, so the whole chunk is replaced.
    png.replace(at, f.idats[0].size() + 12, cgbi::Chunk("IDAT", c.first));
    std::string out;
    EXPECT_FALSE(Convert(png, &out)) << c.name;
  }
}

// A header bounds the image data: a stream that inflates further is refused,
// so a small file cannot make the conversion inflate without end.
TEST(CgBIConvert, ImageDataBeyondTheHeaderAreRefused) {
  cgbi::Options o;
  o.pattern = cgbi::Pattern::Flat;
  o.height = 600;
  cgbi::Fixture f = cgbi::Make(o);
  std::string png = f.png;
  size_t ihdr = png.find("IHDR") - 4;
  // The height is bytes 4 to 7 of the IHDR data, highest byte first; the data begin 8 bytes into
  // the chunk.
  auto withHeight = [&](uint32_t height) {
    std::string header = png.substr(ihdr + 8, 13);
    header[4] = char(height >> 24), header[5] = char(height >> 16);
    header[6] = char(height >> 8), header[7] = char(height);
    std::string changed = png;
    changed.replace(ihdr, 25, cgbi::Chunk("IHDR", header));
    return changed;
  };
  std::string out;
  // The data hold 600 rows. A header of 600 fits exactly, 601 leaves a row missing and passes, and
  // 599 makes the stream inflate one row past the bound.
  EXPECT_TRUE(Convert(withHeight(600), &out));
  EXPECT_TRUE(Convert(withHeight(601), &out)) << "too little data is libpng's to judge";
  EXPECT_FALSE(Convert(withHeight(599), &out));
  EXPECT_FALSE(Convert(withHeight(1), &out));

  std::string noHeader = png;
  noHeader.erase(ihdr, 25);
  EXPECT_FALSE(Convert(noHeader, &out)) << "image data before any header";
}

// Deflate cannot pass 1032:1, so a header that claims more than its image
// data can hold at that ratio is no complete image: refused before any
// inflating. A flat image, as real files have them, compresses near that
// ratio and still converts; so does one cut short of its claim by little.
TEST(CgBIConvert, HeadersTheDataCannotFillAreRefused) {
  cgbi::Options o;
  o.pattern = cgbi::Pattern::Flat;
  o.width = 2048;
  o.height = 2048;
  o.idatSize = 1 << 20;
  cgbi::Fixture f = cgbi::Make(o);
  const double ratio = double(f.filtered.size()) / cgbi::IdatData(f.png).size();
  EXPECT_GT(ratio, 500.0) << "the flat fixture compresses as real flat files do";
  std::string out;
  EXPECT_TRUE(Convert(f.png, &out));

  size_t ihdr = f.png.find("IHDR") - 4;
  auto withSize = [&](uint32_t width, uint32_t height, char depth) {
    std::string header = f.png.substr(ihdr + 8, 13);
    for (int i = 0; i < 4; ++i)
      header[i] = char(width >> (24 - 8 * i)), header[4 + i] = char(height >> (24 - 8 * i));
    header[8] = depth;
    std::string changed = f.png;
    changed.replace(ihdr, 25, cgbi::Chunk("IHDR", header));
    return changed;
  };
  // The claim is 2060 * 8193 = 16,877,580 bytes, 98,316 more than the stream yields, yet still
  // within 1032 times its compressed size.
  EXPECT_TRUE(Convert(withSize(2048, 2060, 8), &out)) << "a little short of its claim";
  EXPECT_FALSE(Convert(withSize(65535, 65535, 16), &out));
  // 2,252,800 rows, where libpng by default takes no more than 1,000,000.
  EXPECT_FALSE(Convert(withSize(2048, 2048 * 1100, 8), &out)) << "beyond libpng's height limit";
  const size_t data = cgbi::IdatData(f.png).size();
  // A row is 2048 pixels of four bytes and a filter byte. The division rounds down to whole rows:
  // 17,000 bytes of data, say, could give 17,544,000 bytes, or 2,141 rows.
  const uint32_t fills = uint32_t(data * 1032 / (2048 * 4 + 1));
  EXPECT_FALSE(Convert(withSize(2048, fills + 64, 8), &out)) << "just beyond what the data can fill";
}

// ---- The limit agrees with libpng on every colour type, depth and interlace.

void AppendBytes(png_structp png, png_bytep data, size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

// setjmp frame with trivially destructible locals only; the caller owns the
// row and the output.
bool EncodeZeros(uint32_t w, uint32_t h, int colorType, int depth, int interlace, png_bytep row,
                 std::string* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports an error by jumping back here, where both structs are freed. The test of info
  // comes first because the jump buffer lies inside png, which must exist before it is touched.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, AppendBytes, nullptr);
  png_set_IHDR(png, info, w, h, depth, colorType, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // A palette image needs its PLTE before the image data; one entry is enough, as rows of zeros
  // use index 0 only.
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    png_color palette[1] = {{0, 0, 0}};
    png_set_PLTE(png, info, palette, 1);
  }
  png_write_info(png, info);
  // Seven passes for an interlaced image, otherwise one. After this call libpng takes full-width
  // rows in every pass and picks out the pixels itself, so the same row serves throughout.
  int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass)
    for (uint32_t y = 0; y < h; ++y) png_write_row(png, row);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The limit must equal the inflated size, filter bytes included. For 8x8 at one bit, interlaced,
// the seven passes take 2 + 2 + 2 + 4 + 4 + 8 + 8 = 30 bytes. In a 1x1 image six passes are empty
// and add no filter byte, which the smallest cases check.
TEST(CgBIConvert, ImageDataLimitIsWhatLibpngWrites) {
  struct Case {
    uint32_t w, h;
    int colorType, depth, interlace;
  } cases[] = {
      {1, 1, 6, 8, 0},   {1, 1, 6, 8, 1},   {8, 8, 0, 1, 1},   {7, 5, 3, 4, 1}, {13, 9, 2, 16, 1},
      {33, 17, 4, 8, 1}, {100, 3, 0, 2, 0}, {5, 13, 6, 16, 1}, {3, 2, 0, 1, 0}, {1, 7, 2, 8, 1},
      {9, 1, 0, 4, 1},   {2, 2, 4, 16, 1},  {77, 31, 3, 1, 1}, {4, 4, 3, 2, 0}, {640, 2, 6, 8, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " type " << c.colorType << " depth " << c.depth
                                    << " interlace " << c.interlace);
    // Eight bytes a pixel is the widest format, four channels of 16 bits, so the row is long
    // enough for every case.
    std::vector<png_byte> row(size_t(c.w) * 8, 0);
    std::string png;
    ASSERT_TRUE(EncodeZeros(c.w, c.h, c.colorType, c.depth, c.interlace, row.data(), &png));
    std::string inflated;
    ASSERT_TRUE(cgbi::InflateZlib(cgbi::IdatData(png), &inflated));
    std::vector<ChunkView> chunks = ChunksOf(png);
    ASSERT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(ImageDataLimit(reinterpret_cast<const unsigned char*>(chunks[0].data.data())), inflated.size());
  }
}

TEST(CgBIConvert, ImageDataLimitSaturatesOnHugeHeaders) {
  // Nearly 2^31 by 2^31 pixels of eight bytes come to about 2^65, more than 64 bits hold; a
  // wrapped product could pass for a small limit.
  const unsigned char huge[13] = {0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 16, 6, 0, 0, 1};
  EXPECT_EQ(ImageDataLimit(huge), UINT64_MAX);
  // With a width of 0 the one row does not count even its filter byte.
  const unsigned char empty[13] = {0, 0, 0, 0, 0, 0, 0, 1, 8, 6, 0, 0, 0};
  EXPECT_EQ(ImageDataLimit(empty), 0u);
}

}  // namespace
