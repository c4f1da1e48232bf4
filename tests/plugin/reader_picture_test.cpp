// ReadPicture: the colour picture and its mask, the size limits, damaged
// images with and without AllowDamaged, and a program that changes the
// reader's properties under it.
#include "hostile_inputs.h"
#include "reader_fixture.h"

using namespace readertest;

namespace {

// A pixel as a new host picture holds it before anything is written.
standin::Pixel BlankPixel(standin::Host& host) {
  // Reading the colour from a real new picture keeps the tests from assuming what the host fills
  // it with.
  REALpicture p = host.NewPicture(1, 1);
  standin::Pixel pixel = host.GetPixel(p, 0, 0);
  host.Release(p);
  return pixel;
}

bool Same(const standin::Pixel& a, const standin::Pixel& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Without alpha in the file, Mask stays null; the reader does not make up a mask that is opaque
// throughout.
TEST_F(ReaderTest, OpaqueImageHasNoMask) {
  REALobject reader = Applied(PatternPNG(6, 4, false));
  ASSERT_TRUE(ReadPicture(reader));
  EXPECT_EQ(host().GetObject(reader, "Mask"), nullptr);
  EXPECT_EQ(PictureImage(reader), PatternImage(6, 4, false));
}

TEST_F(ReaderTest, AlphaBecomesAGreyMaskAndColoursStayUnmultiplied) {
  const uint16_t alphas[] = {0, 128, 255};
  std::string png = MakePNG(Format(3, 1, 6, 8), [&](uint32_t x, uint32_t) {
    return std::vector<uint16_t>{200, 100, 50, alphas[x]};
  });
  REALobject reader = Applied(png);
  ASSERT_TRUE(ReadPicture(reader));
  REALpicture pict = host().GetObject(reader, "Pict");
  REALpicture mask = host().GetObject(reader, "Mask");
  ASSERT_NE(mask, nullptr);
  // The mask holds 255 minus alpha, so black is opaque: 0 gives 255, 128 gives 127 and 255 gives
  // 0. The colours must survive even where alpha is 0.
  const uint8_t maskValues[] = {255, 127, 0};
  for (int x = 0; x < 3; ++x) {
    standin::Pixel c = host().GetPixel(pict, x, 0);
    standin::Pixel m = host().GetPixel(mask, x, 0);
    EXPECT_TRUE(c.red == 200 && c.green == 100 && c.blue == 50) << x;
    EXPECT_TRUE(m.red == maskValues[x] && m.green == maskValues[x] && m.blue == maskValues[x]) << x;
  }
}

TEST_F(ReaderTest, SwapRBExchangesRedAndBlueOfThePictureOnly) {
  // Both ways of decoding are tried, as interlaced images take a separate path through
  // ReadPicture.
  for (bool interlace : {false, true}) {
    std::string png = MakePNG(Format(2, 2, 6, 8, interlace), [](uint32_t x, uint32_t) {
      return std::vector<uint16_t>{255, 0, 0, static_cast<uint16_t>(x ? 255 : 55)};
    });
    REALobject reader = Applied(png);
    host().SetBoolean(reader, "SwapRB", true);
    ASSERT_TRUE(ReadPicture(reader));
    standin::Pixel c = host().GetPixel(host().GetObject(reader, "Pict"), 1, 1);
    EXPECT_TRUE(c.red == 0 && c.green == 0 && c.blue == 255) << interlace;
    // Column 0 has alpha 55, so its mask value is 255 - 55 = 200. A swap that also touched the
    // mask bytes would break this.
    standin::Pixel m = host().GetPixel(host().GetObject(reader, "Mask"), 0, 1);
    EXPECT_TRUE(m.red == 200 && m.green == 200 && m.blue == 200) << interlace;
    // Rows keep red, green, blue.
    REALobject rows = Applied(png);
    // A second reader is needed because ReadPicture has used up the first one. Only the first
    // pixel is checked, which the first Adam7 pass already holds.
    host().SetBoolean(rows, "SwapRB", true);
    std::vector<uint8_t> row = ReadRowInto(rows, kReadRow, 8);
    ASSERT_EQ(row.size(), 8u);
    EXPECT_EQ(row[0], 255);
    EXPECT_EQ(row[2], 0);
  }
}

struct SizeCase {
  uint32_t width, height;
  bool interlace;
  bool decodes;
};

// Tries both sides of the largest width and height, 32767, with and without interlacing. A refusal
// is only a false result: it raises no event and leaves Pict null.
class ReaderSizeTest : public ReaderTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ReaderSizeTest, PicturesUpTo32767Pixels) {
  const SizeCase& c = GetParam();
  pngtest::EncodeOptions o = Format(c.width, c.height, 0, 1, c.interlace);
  std::string png = MakePNG(
      o, [](uint32_t x, uint32_t y) { return std::vector<uint16_t>{static_cast<uint16_t>((x ^ y) & 1)}; });
  REALobject reader = Applied(png);
  EXPECT_EQ(ReadPicture(reader), c.decodes);
  EXPECT_TRUE(host().Events(reader).empty());
  REALpicture pict = host().GetObject(reader, "Pict");
  if (c.decodes) {
    ASSERT_NE(pict, nullptr);
    EXPECT_EQ(host().Width(pict), static_cast<int>(c.width));
    EXPECT_EQ(host().Height(pict), static_cast<int>(c.height));
    standin::Pixel last = host().GetPixel(pict, c.width - 1, c.height - 1);
    uint8_t v = ((c.width - 1) ^ (c.height - 1)) & 1 ? 255 : 0;
    EXPECT_TRUE(last.red == v && last.green == v && last.blue == v);
  } else {
    EXPECT_EQ(pict, nullptr);
    // The row decoder refuses before it reads: the rows are still there.
    if (!c.interlace) {
      EXPECT_EQ(ReadRowInto(reader, kReadRow, RowBytes(reader)).size(), c.width * 4u);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReaderSizeTest,
                         ::testing::Values(SizeCase{1, 1, false, true}, SizeCase{32767, 1, false, true},
                                           SizeCase{1, 32767, false, true}, SizeCase{32767, 2, true, true},
                                           SizeCase{32768, 1, false, false}, SizeCase{1, 32768, false, false},
                                           SizeCase{32768, 2, true, false}, SizeCase{2, 32768, true, false}));

using ReaderPictureEvents = BothAttachments<ReaderTest>;

TEST_P(ReaderPictureEvents, ReadPictureNeedsApplyOptionsAndRunsOnce) {
  std::string png = PatternPNG(3, 3, true);
  REALobject reader = NewReader();
  ASSERT_TRUE(OpenData(reader, png));
  EXPECT_FALSE(ReadPicture(reader));
  ASSERT_TRUE(Apply(reader));
  ASSERT_TRUE(ReadPicture(reader));
  REALpicture first = host().GetObject(reader, "Pict");
  EXPECT_FALSE(ReadPicture(reader));
  EXPECT_EQ(host().GetObject(reader, "Pict"), first);
  EXPECT_TRUE(host().Events(reader).empty());

  // Rows taken are gone for ReadPicture.
  REALobject rows = Applied(png);
  EXPECT_EQ(ReadRowInto(rows, kReadRow, 12).size(), 12u);
  EXPECT_FALSE(ReadPicture(rows));
  EXPECT_EQ(host().GetObject(rows, "Pict"), nullptr);
}

INSTANTIATE_BOTH_ATTACHMENTS(ReaderPictureEvents);

TEST_F(ReaderTest, ReadPictureWithoutSourceOrInitFails) {
  REALobject reader = NewReader();
  EXPECT_FALSE(ReadPicture(reader));
  EXPECT_EQ(host().Call<REALpicture>(reader, kCombine), nullptr);
}

// ---- Damaged images

// A PNG of many small IDAT chunks cut after the chunk in the middle: the
// image data ends cleanly there, so the rows before it decode exactly.
std::string CutInTheMiddle(const std::string& png) {
  std::vector<pngtest::Chunk> idat;
  for (const pngtest::Chunk& c : pngtest::Chunks(png)) {
    if (c.type == "IDAT") idat.push_back(c);
  }
  // With fewer chunks the cut might drop nothing: a single one would be kept whole. From 4, index
  // 2 is kept and one chunk is lost. The check is an EXPECT because GoogleTest's ASSERT macros
  // need a function returning void.
  EXPECT_GE(idat.size(), 4u);
  const pngtest::Chunk& keep = idat[idat.size() / 2];
  // A PNG chunk has 12 bytes besides its data: four each for length, type and checksum. The cut
  // therefore falls right behind a complete chunk.
  return png.substr(0, keep.offset + 12 + keep.length);
}

// Pixels that do not compress, so that the image data spans many chunks.
RGBA Noise(uint32_t x, uint32_t y) {
  // The result depends on x and y alone, and unsigned arithmetic wraps in a defined way.
  // LargePattern and NoiseImage can so compute the same pixel independently.
  uint32_t h = (x * 73856093u) ^ (y * 19349663u);
  h = (h ^ (h >> 13)) * 0x5bd1e995u;
  h ^= h >> 15;
  return RGBA{static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8), static_cast<uint8_t>(h >> 16),
              static_cast<uint8_t>(h >> 24)};
}

Image NoiseImage(uint32_t width, uint32_t height, bool alpha) {
  Image image;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      RGBA p = Noise(x, y);
      // The file for this case stores no alpha, and a decoded picture then counts as opaque.
      if (!alpha) p.alpha = 255;
      image.push_back(p);
    }
  }
  return image;
}

std::string LargePattern(bool alpha, bool interlace) {
  pngtest::EncodeOptions o = Format(40, 40, alpha ? 6 : 2, 8, interlace);
  // Small chunks give CutInTheMiddle enough of them to choose from; the noise keeps the data from
  // shrinking into just a few.
  o.idatSize = 256;
  return MakePNG(o, [&](uint32_t x, uint32_t y) {
    RGBA p = Noise(x, y);
    if (alpha) return std::vector<uint16_t>{p.red, p.green, p.blue, p.alpha};
    return std::vector<uint16_t>{p.red, p.green, p.blue};
  });
}

// What ReadPicture returns and what it leaves behind are listed separately, because the two can
// differ: an interlaced image with alpha fails and still leaves its mask.
struct DamageCase {
  const char* name;
  bool alpha;
  bool interlace;
  bool allowDamaged;
  bool result;
  bool pict, mask;  // what the reader holds afterwards
};

const DamageCase kDamageCases[] = {
    {"RowsKept", false, false, true, true, true, false},
    {"RowsDropped", false, false, false, false, false, false},
    {"AlphaRowsKept", true, false, true, true, true, true},
    {"AlphaRowsDropped", true, false, false, false, false, false},
    // Interlaced images are decoded before the colour picture exists; a
    // failed decode leaves no picture, not even the mask made before it.
    {"InterlacedKept", false, true, true, false, false, false},
    {"InterlacedDropped", false, true, false, false, false, false},
    {"InterlacedAlphaKeepsNoMask", true, true, true, false, false, false},
    {"InterlacedAlphaDropped", true, true, false, false, false, false},
};

class ReaderDamageTest : public ReaderTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(ReaderDamageTest, TruncatedImage) {
  const DamageCase& c = GetParam();
  std::string png = CutInTheMiddle(LargePattern(c.alpha, c.interlace));
  REALobject reader = Applied(png);
  host().SetBoolean(reader, "AllowDamaged", c.allowDamaged);
  EXPECT_EQ(ReadPicture(reader), c.result);
  EXPECT_EQ(Messages(reader, "Error").size(), 1u);
  REALpicture pict = host().GetObject(reader, "Pict");
  REALpicture mask = host().GetObject(reader, "Mask");
  EXPECT_EQ(pict != nullptr, c.pict);
  EXPECT_EQ(mask != nullptr, c.mask);
  standin::Pixel blank = BlankPixel(host());
  if (pict) {
    // Rows before the error are the image; the rest is a new picture's.
    Image expected = NoiseImage(40, 40, c.alpha);
    Image got = PictureImage(reader);
    ASSERT_EQ(got.size(), expected.size());
    uint32_t decoded = 0;
    while (decoded < 40 && std::equal(got.begin() + decoded * 40, got.begin() + decoded * 40 + 40,
                                      expected.begin() + decoded * 40)) {
      ++decoded;
    }
    EXPECT_GT(decoded, 5u);
    EXPECT_LT(decoded, 35u);
    for (uint32_t y = decoded; y < 40; ++y) {
      for (uint32_t x = 0; x < 40; ++x) {
        ASSERT_TRUE(Same(host().GetPixel(pict, x, y), blank)) << x << "," << y;
        if (mask) {
          ASSERT_TRUE(Same(host().GetPixel(mask, x, y), blank)) << x << "," << y;
        }
      }
    }
  } else if (mask) {
    for (uint32_t y = 0; y < 40; ++y) ASSERT_TRUE(Same(host().GetPixel(mask, 7, y), blank)) << y;
  }
  // libpng's state is spent: nothing more comes out of it, silently.
  host().ClearEvents(reader);
  EXPECT_FALSE(ReadPicture(reader));
  EXPECT_TRUE(ReadRowInto(reader, kReadRow, 160).empty());
  EXPECT_TRUE(host().Events(reader).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ReaderDamageTest, ::testing::ValuesIn(kDamageCases), CaseName());

// Up to the end of the image data: what follows it is never read.
TEST_F(ReaderTest, DataEndingAnywhereFailsCleanly) {
  std::string png = PatternPNG(16, 16, true);
  size_t end = 0;
  for (const pngtest::Chunk& c : pngtest::Chunks(png)) {
    // Each IDAT overwrites the value, so it ends up just behind the last one.
    if (c.type == "IDAT") end = c.offset + 12 + c.length;
  }
  // Starts at 9 because OpenData does not take a source of only 8 bytes. Steps of 7 land inside
  // lengths, types, data and checksums alike.
  for (size_t cut = 9; cut < end; cut += 7) {
    SCOPED_TRACE(cut);
    REALobject reader = NewReader();
    ASSERT_TRUE(OpenData(reader, png.substr(0, cut)));
    // A short piece already fails here, while a longer one gets through the header and fails in
    // ReadPicture. Either way exactly one Error is raised.
    if (Apply(reader)) {
      EXPECT_FALSE(ReadPicture(reader));
    }
    EXPECT_EQ(Messages(reader, "Error").size(), 1u);
    EXPECT_EQ(host().GetObject(reader, "Pict"), nullptr);
  }
}

// Single damaged bytes anywhere, in every decoder: a result, at most one
// Error event, and a picture of the header's size when there is one.
TEST_F(ReaderTest, DamagedBytesAnywhere) {
  for (bool alpha : {false, true}) {
    for (bool interlace : {false, true}) {
      std::string png = LargePattern(alpha, interlace);
      // The fixed seed gives the same damage on each run, so a failure can be repeated from the
      // offset in the trace.
      uint32_t seed = 12345;
      for (int round = 0; round < 60; ++round) {
        seed = seed * 1103515245u + 12345u;
        std::string damaged = png;
        // Skips the 8-byte signature and stays within the file: the remainder is at most size - 9,
        // so the last offset possible is size - 1.
        size_t at = 8 + (seed >> 8) % (damaged.size() - 8);
        // The value lies between 1 and 255. It is never 0, so the xor really changes the byte.
        damaged[at] = static_cast<char>(damaged[at] ^ (1 + (seed >> 3) % 255));
        SCOPED_TRACE(std::to_string(at) + (alpha ? " alpha" : "") + (interlace ? " interlaced" : ""));
        REALobject reader = NewReader();
        ASSERT_TRUE(OpenData(reader, damaged));
        host().SetBoolean(reader, "AllowDamaged", round % 2 == 0);
        if (Apply(reader) && ReadPicture(reader)) {
          REALpicture pict = host().GetObject(reader, "Pict");
          ASSERT_NE(pict, nullptr);
          // Compared with the size the reader stored rather than with 40, since that is the size
          // the picture has to agree with.
          EXPECT_EQ(host().Width(pict), host().GetInteger(reader, "Width"));
          EXPECT_EQ(host().Height(pict), host().GetInteger(reader, "Height"));
        }
        // No event at all is fine too: a byte behind the image data is not read, so damage there
        // goes unnoticed.
        EXPECT_LE(Messages(reader, "Error").size(), 1u);
      }
    }
  }
}

// A picture the program put into Pict is not a decoded image.
TEST_F(ReaderTest, FailureIsNotReportedAsSuccessOverTheProgramsPicture) {
  // Interlaced and without alpha, this image fails before a picture of its own exists. Pict is
  // nevertheless not null afterwards, so a result based on that property alone would wrongly be
  // true.
  std::string png = CutInTheMiddle(LargePattern(false, true));
  REALobject reader = Applied(png);
  host().SetBoolean(reader, "AllowDamaged", true);
  REALpicture own = host().NewPicture(2, 2);
  host().SetObject(reader, "Pict", own);
  host().Release(own);
  EXPECT_FALSE(ReadPicture(reader));
}

// ---- The program overwrites the header properties

TEST_F(ReaderTest, DecodersKeepToTheDecodedHeader) {
  struct Overwrite {
    const char* property;
    RBInteger value;
  };
  const Overwrite kOverwrites[] = {
      {"Width", 100000}, {"Width", 0},     {"Width", -3},      {"Height", 50000},  {"Height", 1},
      {"ColorType", 2},  {"ColorType", 0}, {"Interlacing", 1}, {"Interlacing", 7}, {"BitDepth", 16},
  };
  for (bool interlace : {false, true}) {
    std::string png = PatternPNG(9, 5, true, interlace);
    for (const Overwrite& w : kOverwrites) {
      SCOPED_TRACE(std::string(w.property) + " " + std::to_string(w.value) +
                   (interlace ? " interlaced" : ""));
      REALobject reader = Applied(png);
      host().SetInteger(reader, w.property, w.value);
      ASSERT_TRUE(ReadPicture(reader));
      EXPECT_EQ(PictureImage(reader), PatternImage(9, 5, true));
      EXPECT_EQ(host().GetInteger(reader, w.property), w.value);  // the program's value stays

      REALobject rows = Applied(png);
      host().SetInteger(rows, w.property, w.value);
      EXPECT_EQ(ReadAllRows(rows, 9, 5, interlace ? 7 : 1), PatternImage(9, 5, true));
      REALobject alpha = Applied(png);
      host().SetInteger(alpha, w.property, w.value);
      std::vector<uint8_t> bytes = ReadRowInto(alpha, kReadRowAlphaOnly, 36);
      ASSERT_EQ(bytes.size(), 36u);
      if (!interlace) {
        for (uint32_t x = 0; x < 9; ++x) EXPECT_EQ(bytes[x], Pattern(x, 0).alpha) << x;
      }
    }
  }
}

// ---- Console hosts: host rasters instead of bitmap contexts

TEST_F(ConsoleReaderTest, DecodesIntoHostRasters) {
  for (bool interlace : {false, true}) {
    for (bool alpha : {false, true}) {
      REALobject reader = Applied(PatternPNG(7, 6, alpha, interlace));
      ASSERT_TRUE(ReadPicture(reader));
      EXPECT_EQ(PictureImage(reader), PatternImage(7, 6, alpha)) << interlace << alpha;
    }
  }
  REALobject damaged = Applied(CutInTheMiddle(LargePattern(true, false)));
  host().SetBoolean(damaged, "AllowDamaged", true);
  EXPECT_TRUE(ReadPicture(damaged));
  EXPECT_EQ(Messages(damaged, "Error").size(), 1u);
}

// Every allocation the decoders ask the host for may fail: no crash, no
// leak, no picture, and an Error that says what failed.
TEST_F(ReaderTest, HostRefusingPicturesFailsTheDecode) {
  for (bool interlace : {false, true}) {
    for (int n = 1; n <= 2; ++n) {
      REALobject reader = Applied(PatternPNG(4, 4, true, interlace));
      host().FailAllocationAt(n);
      EXPECT_FALSE(ReadPicture(reader));
      host().FailAllocationAt(0);
      EXPECT_EQ(host().GetObject(reader, "Pict"), nullptr);
      EXPECT_EQ(host().GetObject(reader, "Mask"), nullptr);
      EXPECT_EQ(Messages(reader, "Error"),
                std::vector<std::string>{"The host could not make a 4 x 4 picture"});
    }
  }
}

// Data that can fill the image, pictures the host cannot make (the
// stand-in, like a host out of memory, makes none above 256 MiB): an Error
// that says so, before any row is read, and nothing left behind.
TEST_F(ReaderTest, APictureTheHostCannotMakeIsAnError) {
  struct Case {
    uint32_t width, height;
    int colorType;
    bool interlaced;
    size_t data;
    const char* error;
  } cases[] = {
      {16000, 16000, 6, false, 1100 << 10, "The host could not make a 16000 x 16000 picture"},
      {32767, 32767, 2, false, 3200 << 10, "The host could not make a 32767 x 32767 picture"},
      // The mask is made before an interlaced image is decoded.
      {16000, 16000, 6, true, 1100 << 10, "The host could not make a 16000 x 16000 picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error + std::string(c.interlaced ? ", interlaced" : ""));
    if (c.interlaced && sizeof(void*) == 4) continue;  // its 1 GB decode buffer does not fit 32 bits
    std::string png = hostile::ZeroImagePng(c.width, c.height, c.colorType, c.data, c.interlaced);
    for (bool allowDamaged : {false, true}) {
      REALobject reader = Applied(png);
      host().SetBoolean(reader, "AllowDamaged", allowDamaged);
      EXPECT_FALSE(ReadPicture(reader));
      EXPECT_EQ(Messages(reader, "Error"), std::vector<std::string>{c.error});
      EXPECT_EQ(host().GetObject(reader, "Pict"), nullptr);
      EXPECT_EQ(host().GetObject(reader, "Mask"), nullptr);
    }
    REALstring data = host().NewString(png, kEncodingNone);
    EXPECT_EQ(host().CallGlobal<REALobject>(pngzux::global::kStringToPNGPicture, data, 0.0f, true), nullptr);
    host().Release(data);
  }
}

// A damaged image whose data cannot fill its header, when damaged images
// are allowed: the pictures are as tall as the rows the data can hold (here
// 4 of 8000), the decoded rows in them; the loaders' objects and the
// combined picture have that size too.
TEST_F(ReaderTest, ADamagedImageGetsOnlyTheRowsItsDataCanHold) {
  const std::string png = hostile::ShortImagePng(8000, 8000, 2);  // 142 bytes, zeros: clear black
  ASSERT_LT(png.size(), 200u);
  REALobject reader = Applied(png);
  host().SetBoolean(reader, "AllowDamaged", true);
  ASSERT_TRUE(ReadPicture(reader));
  EXPECT_EQ(Messages(reader, "Error").size(), 1u);  // libpng's, for the data that end
  REALpicture pict = host().GetObject(reader, "Pict");
  REALpicture mask = host().GetObject(reader, "Mask");
  ASSERT_TRUE(pict && mask);
  EXPECT_EQ(host().Width(pict), 8000);
  const int rows = host().Height(pict);
  EXPECT_GE(rows, 2);
  EXPECT_LE(rows, 8);
  EXPECT_EQ(host().Height(mask), rows);
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(host().GetPixel(pict, 7999, y).red, 0);
    EXPECT_EQ(host().GetPixel(mask, 7999, y).red, 255);  // alpha 0
  }
  EXPECT_EQ(host().GetInteger(reader, "Height"), 8000);  // the header's
  REALpicture combined = host().Adopt(host().Call<REALpicture>(reader, kCombine));
  ASSERT_NE(combined, nullptr);
  EXPECT_EQ(host().Height(combined), rows);

  REALstring data = host().NewString(png, kEncodingNone);
  REALobject loaded =
      host().Adopt(host().CallGlobal<REALobject>(pngzux::global::kStringToPNGPicture, data, 0.0f, true));
  REALpicture one =
      host().Adopt(host().CallGlobal<REALpicture>(pngzux::global::kStringToPicture, data, 0.0f, true));
  host().Release(data);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(host().GetInteger(loaded, "Height"), rows);
  EXPECT_EQ(host().Height(host().GetObject(loaded, "Pict")), rows);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(host().Height(one), rows);
}

// The check counts the data the source really holds: a flat image that
// compresses almost as far as deflate goes still decodes, from a string and
// from a file, and a copy cut after its header does not.
TEST_F(ReaderTest, AnImageItsDataCanFillDecodes) {
  const std::string png = hostile::ShortImagePng(2000, 2000, 2000);  // 16 MB of zeros in about 16 KB
  ASSERT_LT(png.size(), 20000u);
  for (bool fromFile : {false, true}) {
    SCOPED_TRACE(fromFile ? "file" : "string");
    REALobject reader = NewReader();
    ASSERT_TRUE(fromFile ? OpenFile(reader, TempFile("flat.png", png)) : OpenData(reader, png));
    ASSERT_TRUE(Apply(reader));
    EXPECT_TRUE(ReadPicture(reader));
    EXPECT_TRUE(Messages(reader, "Error").empty());
    // The IDAT chunk's length claims what the cut copy no longer holds.
    std::vector<pngtest::Chunk> chunks = pngtest::Chunks(png);
    const std::string cut = png.substr(0, chunks[1].offset + 8 + 100);
    REALobject short_ = NewReader();
    ASSERT_TRUE(fromFile ? OpenFile(short_, TempFile("cut.png", cut)) : OpenData(short_, cut));
    ASSERT_TRUE(Apply(short_));
    EXPECT_FALSE(ReadPicture(short_));
    EXPECT_EQ(Messages(short_, "Error"),
              std::vector<std::string>{"Not enough image data for the image size"});
  }
}

TEST_F(ReaderTest, CombinePictureWithMaskAfterReadPicture) {
  REALobject reader = Applied(PatternPNG(3, 2, true));
  ASSERT_TRUE(ReadPicture(reader));
  // The combined picture is a new one owned by the caller, which is why the test releases it,
  // unlike those it gets from Pict and Mask.
  REALpicture combined = host().Call<REALpicture>(reader, kCombine);
  ASSERT_NE(combined, nullptr);
  EXPECT_EQ(host().Width(combined), 3);
  host().Release(combined);
}

}  // namespace
