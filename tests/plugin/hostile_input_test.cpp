// Hostile PNG data through the one-call loaders and a reader: a small valid
// file cut at every length and with every byte flipped in turn, and the
// cases libpng itself is hardened against. Every call must return normally
// and leave no reference behind (the fixture checks at the end).
#include <zlib.h>

#include <string>
#include <vector>

#include "apng_fixture.h"
#include "cgbi_fixture.h"
#include "hostile_inputs.h"
#include "plugin_test.h"
#include "png_chunks.h"
#include "png_encode.h"
#include "pngzux/declarations.h"

namespace {

// Builds PNG byte strings in memory, damages them, and feeds them to the one-call loader and to
// PNGReaderZUX. The fixture's Load, Read and ReadFrames each drive one way in, and Everything runs
// all three in both of their modes. The tests assert a result just where the damage settles it;
// elsewhere a normal return and the reference check at the end are the whole test. The helpers
// release what they create on every path, so a reference left over points to the plugin.
constexpr auto& kToPNGPicture = pngzux::global::kStringToPNGPicture;
constexpr auto& kApplyOptions = pngzux::reader::kApplyOptions;

// Big-endian, as PNG stores its integers: 400 (0x190) becomes 00 00 01 90.
std::string U32(uint32_t v) { return std::string({char(v >> 24), char(v >> 16), char(v >> 8), char(v)}); }

// The IHDR data is 13 bytes: two sizes of 4, then depth, colour type, compression method 0, filter
// method 0 and the interlace method. With length, type and CRC the chunk takes 25 bytes. Nothing
// is checked, so a test can ask for sizes that PNG forbids.
std::string Header(uint32_t w, uint32_t h, int depth, int colorType, int interlace = 0) {
  return cgbi::Chunk("IHDR",
                     U32(w) + U32(h) + std::string({char(depth), char(colorType), 0, 0, char(interlace)}));
}

std::string Zlib(const std::string& raw) {
  // compressBound gives the worst case; compress2 takes size as the capacity and writes the real
  // length back, which the resize below needs to cut off the unused tail.
  uLongf size = compressBound(uLong(raw.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(raw.data()),
            uLong(raw.size()), 9);
  out.resize(size);
  return out;
}

const std::string kSignature("\x89PNG\r\n\x1a\n", 8);

// Unfiltered rows of grey bytes: (width + 1) * height.
std::string GreyRows(uint32_t w, uint32_t h) {
  std::string raw;
  for (uint32_t y = 0; y < h; ++y) {
    // Each row starts with filter type 0 (none). A 6 x 3 image is thus 3 * 7 = 21 bytes; sample
    // values wrap past 255.
    raw.push_back('\0');
    for (uint32_t x = 0; x < w; ++x) raw.push_back(char(x + y));
  }
  return raw;
}

// Depth 8 and colour type 0 match the one byte per pixel that GreyRows writes; changing one
// without the other makes the data too short or too long for the header.
std::string GreyPNG(uint32_t w, uint32_t h, const std::string& extra = "") {
  return kSignature + Header(w, h, 8, 0) + extra + cgbi::Chunk("IDAT", Zlib(GreyRows(w, h))) +
         cgbi::Chunk("IEND", "");
}

// A 5 x 4 RGBA image that also carries a file gamma, small enough to be loaded again for every
// single byte. Its samples stay below 256 (at most 4 * 63 = 252), and alpha runs from 0 to 252
// across a row.
std::string SmallRGBA(bool interlace) {
  pngtest::EncodeOptions o;
  o.width = 5;
  o.height = 4;
  o.colorType = 6;
  o.interlace = interlace;
  o.hasGamma = true;
  o.fileGamma = 1 / 2.2;
  std::vector<std::vector<uint8_t>> rows;
  for (uint32_t y = 0; y < o.height; ++y) {
    std::vector<uint8_t> row;
    for (uint32_t x = 0; x < o.width; ++x)
      row.insert(row.end(), {uint8_t(x * 50), uint8_t(y * 60), 90, uint8_t(x * 63)});
    rows.push_back(row);
  }
  return pngtest::EncodePNG(o, rows);
}

// The helpers return values, so they use EXPECT and not ASSERT: a failed check goes on to the
// Release calls instead of leaving early and reporting a leak as well.
class HostileInput : public PluginTest {
 protected:
  // The one-call loader; the size of what it returned, or -1 for nil.
  int64_t Load(const std::string& png, bool allowDamaged, RBInteger* height = nullptr) {
    REALstring data = host().NewString(png, kEncodingNone);
    REALobject result = host().CallGlobal<REALobject>(kToPNGPicture, data, 0.0f, allowDamaged);
    // The string goes before the result is looked at, so the object has to stand without the
    // caller's reference on its source data.
    host().Release(data);
    if (!result) return -1;
    int64_t width = host().GetInteger(result, "Width");
    // Written on success alone: after nil the caller's variable keeps the value it had.
    if (height) *height = host().GetInteger(result, "Height");
    REALpicture pict = host().GetObject(result, "Pict");
    EXPECT_TRUE(pict);
    if (pict) {
      EXPECT_EQ(host().Width(pict), width);
    }
    host().Release(result);
    return width;
  }

  // A reader: options, then either the picture or every row.
  bool Read(const std::string& png, bool rows) {
    REALobject reader = host().NewObject("PNGReaderZUX");
    REALstring data = host().NewString(png, kEncodingNone);
    bool ok = host().Call<bool>(reader, pngzux::reader::kOpenData, data) &&
              host().Call<bool>(reader, kApplyOptions, 0.0, -1.0);
    if (ok && rows) {
      // The rows are delivered once per pass, so the count is the height times Interlacing: a
      // height of 4 and a value of 7 would give 28 calls.
      RBInteger count = host().GetInteger(reader, "Height") * host().GetInteger(reader, "Interlacing");
      REALmemoryBlock block =
          host().NewMemoryBlock(host().Call<RBInteger>(reader, pngzux::reader::kRowBytes));
      // The cap keeps a damaged header that claims a huge height from running the loop for
      // minutes. The first failed row ends it, and one block serves every row.
      for (RBInteger y = 0; ok && y < count && y < 100000; ++y)
        ok = host().Call<bool>(reader, pngzux::reader::kReadRow, block);
      host().Release(block);
    } else if (ok) {
      ok = host().Call<bool>(reader, pngzux::reader::kReadPicture);
    }
    host().Release(data);
    host().Release(reader);
    return ok;
  }

  // A reader's frames, one past FrameCount; how many ReadFrame gave.
  RBInteger ReadFrames(const std::string& png, bool allowDamaged,
                       std::vector<std::string>* errors = nullptr) {
    REALobject reader = host().NewObject("PNGReaderZUX");
    REALstring data = host().NewString(png, kEncodingNone);
    // Set before the data is opened, so that it holds for every later call on this reader.
    host().SetBoolean(reader, "AllowDamaged", allowDamaged);
    RBInteger read = 0;
    if (host().Call<bool>(reader, pngzux::reader::kOpenData, data) &&
        host().Call<bool>(reader, kApplyOptions, 0.0, -1.0)) {
      const RBInteger frames = host().Call<RBInteger>(reader, pngzux::reader::kFrameCount);
      // Runs one call past the count: with 2 frames, i takes 0, 1 and 2, and the third ReadFrame
      // must fail or read exceeds frames below. The limit of 1000 bounds a damaged frame count.
      for (RBInteger i = 0; i <= frames && i < 1000; ++i) {
        if (!host().Call<bool>(reader, pngzux::reader::kReadFrame)) break;
        ++read;
        EXPECT_NE(host().GetObject(reader, "Pict"), nullptr);
      }
      EXPECT_LE(read, frames);
    }
    // The events are looked up through the reader, so they are collected before it is released.
    if (errors)
      for (const standin::EventRecord& e : host().Events(reader))
        if (e.event == "Error") errors->push_back(e.message);
    host().Release(data);
    host().Release(reader);
    return read;
  }

  // The results are dropped on purpose, since either outcome may be right for damaged data; the
  // checks inside the helpers still apply.
  void Everything(const std::string& png) {
    Load(png, false);
    Load(png, true);
    Read(png, false);
    Read(png, true);
    ReadFrames(png, false);
    ReadFrames(png, true);
  }
};

TEST_F(HostileInput, CutAtEveryLength) {
  for (bool interlace : {false, true}) {
    std::string png = SmallRGBA(interlace);
    ASSERT_FALSE(png.empty());
    // The offset just past the type of the first IDAT. A shorter cut holds no image data at all,
    // so the strict load must give nil. Longer cuts may lose no more than the closing bytes, and
    // their outcome is left open.
    size_t imageData = png.find("IDAT") + 4;
    ASSERT_EQ(Load(png, false), 5) << "the whole file loads";
    for (size_t length = 0; length < png.size(); ++length) {
      SCOPED_TRACE(testing::Message() << (interlace ? "interlaced, " : "") << length << " bytes");
      std::string cut = png.substr(0, length);
      if (length < imageData) {
        EXPECT_EQ(Load(cut, false), -1);
      }
      Everything(cut);
    }
  }
}

TEST_F(HostileInput, EveryByteFlippedInTurn) {
  for (bool interlace : {false, true}) {
    std::string png = SmallRGBA(interlace);
    for (size_t at = 0; at < png.size(); ++at) {
      SCOPED_TRACE(testing::Message() << (interlace ? "interlaced, " : "") << "byte " << at << " flipped");
      std::string flipped = png;
      // Inverts all eight bits, so the byte is sure to differ: 'I' (0x49) becomes 0xB6.
      flipped[at] = char(~flipped[at]);
      // The signature is the first 8 bytes; a wrong one must give nil even when damaged images are
      // allowed.
      if (at < 8) {
        EXPECT_EQ(Load(flipped, true), -1) << "not a PNG signature";
      }
      Everything(flipped);
    }
  }
}

TEST_F(HostileInput, CasesLibpngIsHardenedAgainst) {
  std::string good = GreyPNG(6, 3);
  // Steps back over the 4-byte length in front of the type, so that idat starts as a whole chunk;
  // the next line drops the 12 bytes of the empty IEND (length, type, CRC). The cases reuse this
  // chunk behind other headers.
  std::string idat = good.substr(good.find("IDAT") - 4);
  idat = idat.substr(0, idat.size() - 12);  // without IEND
  std::string iend = cgbi::Chunk("IEND", "");
  auto withCrc = [](std::string chunk, int delta) {
    // Changes the last CRC byte alone; a delta of 1 alters it for every value, as 0xFF wraps to 0.
    chunk[chunk.size() - 1] = char(chunk[chunk.size() - 1] + delta);
    return chunk;
  };
  std::string badAdler = Zlib(GreyRows(6, 3));
  // A zlib stream ends with its Adler-32, so the compressed data itself stays correct and just the
  // checksum fails.
  badAdler[badAdler.size() - 1] ^= 0x55;
  // Zeros deflate by a factor of about a thousand, so 64 MiB fits in a chunk of some tens of
  // kilobytes.
  std::string bomb = Zlib(std::string(size_t(64) << 20, '\0'));

  // The expectation concerns the strict load; kEither asks for no more than a normal return.
  enum Expect { kFails, kLoads, kEither };
  // The contradictions are between header and data: 30000 x 30000 RGBA needs 3.6 GB of samples at
  // 8 bits, a width of 2^31 is one past PNG's limit, and 400 x 400 rows are 160400 bytes where 6 x
  // 3 calls for 21. Strings with zero bytes inside are given their length, since they would
  // otherwise end at the first zero.
  struct Case {
    const char* name;
    std::string png;
    Expect expect;
  } cases[] = {
      {"an ancillary chunk of 4 MiB",
       kSignature + Header(6, 3, 8, 0) +
           cgbi::Chunk("tEXt", "Comment" + std::string(1, '\0') + std::string(4 << 20, 'x')) + idat + iend,
       kEither},
      {"a zTXt chunk that inflates to 64 MiB",
       kSignature + Header(6, 3, 8, 0) + cgbi::Chunk("zTXt", std::string("Bomb\0\0", 6) + bomb) + idat + iend,
       kEither},
      {"an iCCP profile that inflates to 64 MiB",
       kSignature + Header(6, 3, 8, 0) + cgbi::Chunk("iCCP", std::string("icc\0\0", 5) + bomb) + idat + iend,
       kEither},
      {"an ancillary chunk longer than the data",
       kSignature + Header(6, 3, 8, 0) + U32(16 << 20) + "tEXt" + "short", kFails},
      {"a bad header CRC", kSignature + withCrc(Header(6, 3, 8, 0), 1) + idat + iend, kFails},
      {"a bad ancillary CRC",
       kSignature + Header(6, 3, 8, 0) + withCrc(cgbi::Chunk("tEXt", std::string("a\0b", 3)), 1) + idat +
           iend,
       kEither},
      {"a bad IDAT CRC", kSignature + Header(6, 3, 8, 0) + withCrc(idat, 1) + iend, kFails},
      {"a bad Adler-32", kSignature + Header(6, 3, 8, 0) + cgbi::Chunk("IDAT", badAdler) + iend, kEither},
      {"image data for 400 x 400 behind a 6 x 3 header",
       kSignature + Header(6, 3, 8, 0) + cgbi::Chunk("IDAT", Zlib(GreyRows(400, 400))) + iend, kEither},
      {"30000 x 30000 in a tiny file", kSignature + Header(30000, 30000, 8, 6) + idat + iend, kFails},
      {"30000 x 30000 interlaced", kSignature + Header(30000, 30000, 16, 6, 1) + idat + iend, kFails},
      {"a width of 0", kSignature + Header(0, 3, 8, 0) + idat + iend, kFails},
      {"a width of 2^31", kSignature + Header(0x80000000u, 1, 8, 0) + idat + iend, kFails},
      {"no IDAT", kSignature + Header(6, 3, 8, 0) + iend, kFails},
      {"CgBI data given as a standard PNG", cgbi::Make().png, kFails},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.expect != kEither) {
      EXPECT_EQ(Load(c.png, false) >= 0, c.expect == kLoads);
    }
    Everything(c.png);
  }
}

// Animations cut and damaged byte by byte: every reading call fails or
// stands, never more frames than declared, nothing leaked.
TEST_F(HostileInput, AnimationsCutAndFlipped) {
  for (const char* name : {"dispose-and-blend-ops", "hidden-default-image"}) {
    const std::string png = pngtest::ApngFixtureNamed(name).bytes;
    // The undamaged file must give all its frames first, or the failures below would prove
    // nothing.
    ASSERT_EQ(ReadFrames(png, false), RBInteger(pngtest::ApngFixtureNamed(name).image.frames.size()));
    for (size_t length = 0; length < png.size(); ++length) {
      SCOPED_TRACE(testing::Message() << name << ", " << length << " bytes");
      Everything(png.substr(0, length));
    }
    for (size_t at = 0; at < png.size(); ++at) {
      SCOPED_TRACE(testing::Message() << name << ", byte " << at << " flipped");
      std::string flipped = png;
      flipped[at] = char(~flipped[at]);
      Everything(flipped);
    }
  }
}

// An 8000 x 8000 animation in a small file: the canvas (and its frames) is
// refused before it is allocated, as the picture of a still image is.
TEST_F(HostileInput, AnAnimationsCanvasIsBoundedByItsData) {
  std::string png = hostile::ShortImagePng(8000, 8000, 2);
  // Announces 2 frames, repeated without end (a play count of 0).
  const std::string actl = pngtest::MakeChunk("acTL", std::string("\0\0\0\x02\0\0\0\0", 8));
  // A frame control of 26 bytes: sequence number 0, 8000 x 8000 (0x1f40) at offset 0, 0, shown for
  // 1/10 second. The frame covers the whole canvas.
  std::string fctl("\0\0\0\0\0\0\x1f\x40\0\0\x1f\x40\0\0\0\0\0\0\0\0\0\x01\0\x0a\0\0", 26);
  // 8 bytes of signature and 25 of IHDR put both chunks right behind the header and so before the
  // image data, which makes the still image the first frame.
  png.insert(8 + 25, actl + pngtest::MakeChunk("fcTL", fctl));
  std::vector<std::string> errors;
  EXPECT_EQ(ReadFrames(png, false, &errors), 0);
  // Exactly one error, and the one about size: a failure for some other reason must not pass as
  // the refusal. Allowing damaged images does not lift it.
  EXPECT_EQ(errors, std::vector<std::string>({"Not enough image data for the image size"}));
  EXPECT_EQ(ReadFrames(png, true), 0);
}

// Pictures stop at 32767 pixels a side; rows go on past 16 bits.
TEST_F(HostileInput, WidthsAroundTheLargestPicture) {
  // 32767 is the largest signed 16-bit value, 32768 would turn negative in such a field, and 65536
  // would be cut to 0 in an unsigned one.
  struct Case {
    uint32_t width;
    bool picture;
  } cases[] = {{32767, true}, {32768, false}, {32769, false}, {65536, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    std::string png = GreyPNG(c.width, 2);
    RBInteger height = 0;
    EXPECT_EQ(Load(png, false, &height), c.picture ? int64_t(c.width) : -1);
    if (c.picture) {
      EXPECT_EQ(height, 2);
    }
    // The same file goes through both ways of reading: the picture follows the size limit, while
    // the rows must succeed at all four widths.
    EXPECT_EQ(Read(png, false), c.picture);
    EXPECT_TRUE(Read(png, true));
  }
}

}  // namespace
