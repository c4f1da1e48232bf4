// Palette, palette transparency, gamma, sRGB, ICC profile and resolution,
// read back from the chunks of the written PNG.
#include <zlib.h>

#include <cmath>
#include <cstring>

#include "icc_profile.h"
#include "writer_fixture.h"

namespace writertest {
namespace {

// Lays the colours out as PLTE stores them: red, green, blue, one byte each. Red sits in bits 16
// to 23 of an RBColor, and the casts drop whatever is above the wanted byte.
std::vector<uint8_t> PaletteBytes(const std::vector<RBColor>& colors) {
  std::vector<uint8_t> bytes;
  for (RBColor c : colors) {
    bytes.push_back(uint8_t(c >> 16));
    bytes.push_back(uint8_t(c >> 8));
    bytes.push_back(uint8_t(c));
  }
  return bytes;
}

class MetadataTest : public WriterTest {
 protected:
  // A 4 x 2 palette image whose indexes cover a palette of colors entries
  // (libpng refuses indexes past the palette), written after metadata().
  pngtest::DecodedPng WritePalette(REALobject w, size_t colors, const std::function<void()>& metadata) {
    // The last argument keeps Pattern's indexes below the palette size. The palette itself is not
    // set here: metadata() has to call SetPalette, or the image has none.
    return pngtest::DecodePng(WriteImage(w, Pattern(3, 4, 2, int(colors)), false, metadata));
  }
  // A 2 x 2 RGB image written after metadata().
  pngtest::DecodedPng WriteRGB(REALobject w, const std::function<void()>& metadata) {
    return pngtest::DecodePng(WriteImage(w, Pattern(2, 2, 2), false, metadata));
  }
};

using WriterMetadataEvents = BothAttachments<MetadataTest>;

TEST_P(WriterMetadataEvents, Gamma) {
  struct Case {
    double gamma;
    int64_t stored;  // -1: no gAMA chunk
  };
  // The chunk holds 100000 / gamma, rounded: 2.2 gives 45455 and 1.8 gives 55556. A gamma of 0
  // stands for a default with the same result as 1.8. Negative values and NaN mean no chunk, yet
  // the call still returns true and raises no event.
  const Case cases[] = {{0.0, 55556}, {2.2, 45455}, {1.0, 100000}, {1.8, 55556}, {-1.0, -1}, {NAN, -1}};
  for (const Case& c : cases) {
    REALobject w = NewWriter();
    pngtest::DecodedPng png = WriteRGB(w, [&] { EXPECT_TRUE(SetGamma(w, c.gamma)) << c.gamma; });
    ASSERT_TRUE(png.ok) << png.error;
    const pngtest::Chunk* gama = png.Find("gAMA");
    if (c.stored < 0) {
      EXPECT_EQ(gama, nullptr) << c.gamma;
    } else {
      ASSERT_NE(gama, nullptr) << c.gamma;
      EXPECT_EQ(pngtest::ReadUInt32(gama->data, 0), uint32_t(c.stored)) << c.gamma;
    }
    EXPECT_TRUE(host().Events(w).empty()) << c.gamma;
  }
}

TEST_P(WriterMetadataEvents, GammaLibpngCannotStore) {
  // Both fail in the conversion to 100000 / gamma: infinity would give 0, and 1e-300 would give
  // 1e305, far beyond the chunk's integer. Unlike a negative gamma, these return false with one
  // Error.
  for (double gamma : {double(INFINITY), 1e-300}) {
    REALobject w = NewWriter();
    ASSERT_TRUE(OpenMemory(w));
    Image image = Pattern(2, 2, 2);
    SetSize(w, image);
    host().SetInteger(w, "Height", 2);
    ASSERT_TRUE(SetHeader(w));
    EXPECT_FALSE(SetGamma(w, gamma)) << gamma;
    EXPECT_EQ(ErrorCount(w), 1u) << gamma;
  }
}

TEST_F(MetadataTest, Resolution) {
  struct Case {
    RBInteger x, y, unit;
    uint32_t storedX, storedY;
    int storedUnit;
  };
  // Unit 2 is dots per inch, which PNG does not have, so it is converted to dots per metre and
  // stored as unit 1: 72 / 0.0254 is 2834.6, stored as 2835. The two axes are converted
  // separately. Units 0 and 1 are stored with their values unchanged.
  const Case cases[] = {
      {72, 72, 2, 2835, 2835, 1},     {96, 96, 2, 3780, 3780, 1},   {150, 150, 2, 5906, 5906, 1},
      {300, 300, 2, 11811, 11811, 1}, {600, 72, 2, 23622, 2835, 1}, {3, 2, 0, 3, 2, 0},
      {2835, 5670, 1, 2835, 5670, 1},
  };
  for (const Case& c : cases) {
    REALobject w = NewWriter();
    pngtest::DecodedPng png = WriteRGB(w, [&] { EXPECT_TRUE(SetResolution(w, c.x, c.y, c.unit)); });
    ASSERT_TRUE(png.ok) << png.error;
    const pngtest::Chunk* phys = png.Find("pHYs");
    ASSERT_NE(phys, nullptr);
    // Two four-byte numbers and the unit byte. The check guards the reads at offsets 4 and 8
    // below.
    ASSERT_EQ(phys->data.size(), 9u);
    EXPECT_EQ(pngtest::ReadUInt32(phys->data, 0), c.storedX) << c.x;
    EXPECT_EQ(pngtest::ReadUInt32(phys->data, 4), c.storedY) << c.y;
    EXPECT_EQ(phys->data[8], c.storedUnit) << c.unit;
  }
}

// PNG knows two units, and values from 0 to 2^31 - 1: a unit it does not
// know (libpng would write any byte, 255 for -1) and a value it cannot hold
// are refused, not wrapped. 109,000,000 dpi would be 4,291,338,583 a metre.
TEST_P(WriterMetadataEvents, ResolutionOutOfRange) {
  struct Case {
    RBInteger x, y, unit;
    const char* error;
  };
  // The limit applies after the conversion to metres. 54,546,085 dpi would be 2,147,483,661 a
  // metre, 14 above 2^31 - 1, and is the first value refused. The result for 109,000,000 dpi would
  // still fit 32 unsigned bits, so a check against that size would let it through.
  std::vector<Case> cases = {
      {1, 1, 9, "Unknown resolution unit"},
      {1, 1, 3, "Unknown resolution unit"},
      {1, 1, -1, "Unknown resolution unit"},
      {-1, 72, 0, "pHYs resolution out of range"},
      {-1, 72, 2, "pHYs resolution out of range"},
      {72, 109000000, 2, "pHYs resolution out of range"},
      {54546085, 1, 2, "pHYs resolution out of range"},
  };
  // A 32-bit RBInteger cannot hold 2^31, so these cases exist only where it has 64 bits. They use
  // units 1 and 0, where nothing is converted and the raw value itself is too large.
  if (sizeof(RBInteger) == 8) {
    const RBInteger tooLarge = RBInteger(0x7FFFFFFF) + 1;
    cases.push_back({tooLarge, 1, 1, "pHYs resolution out of range"});
    cases.push_back({1, tooLarge, 0, "pHYs resolution out of range"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + " x " + std::to_string(c.y) + " unit " + std::to_string(c.unit));
    REALobject w = NewWriter();
    EXPECT_FALSE(SetResolution(w, c.x, c.y, c.unit));
    EXPECT_EQ(EventTexts(w), std::vector<std::string>{std::string("Error: ") + c.error});
    // The same writer goes on to write an image, which must be complete and without pHYs: a
    // refused call leaves no partial setting behind.
    pngtest::DecodedPng png = WriteRGB(w, [] {});
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.Find("pHYs"), nullptr);
  }
  // The largest values PNG holds; 54,546,084 dpi is 2,147,483,622 a metre.
  for (RBInteger unit : {RBInteger(0), RBInteger(1), RBInteger(2)}) {
    REALobject w = NewWriter();
    const RBInteger largest = unit == 2 ? 54546084 : 0x7FFFFFFF;
    pngtest::DecodedPng png = WriteRGB(w, [&] { EXPECT_TRUE(SetResolution(w, largest, largest, unit)); });
    ASSERT_TRUE(png.ok) << png.error;
    ASSERT_NE(png.Find("pHYs"), nullptr);
    EXPECT_EQ(pngtest::ReadUInt32(png.Find("pHYs")->data, 0), unit == 2 ? 2147483622u : 0x7FFFFFFFu);
    EXPECT_EQ(png.Find("pHYs")->data.back(), unit == 0 ? 0 : 1);
    EXPECT_TRUE(EventTexts(w).empty());
  }
}

TEST_P(WriterMetadataEvents, SRGBIntent) {
  for (RBInteger intent = 0; intent < 4; intent++) {
    REALobject w = NewWriter();
    pngtest::DecodedPng png = WriteRGB(w, [&] { EXPECT_TRUE(SetsRGB(w, intent)); });
    ASSERT_TRUE(png.ok) << png.error;
    const pngtest::Chunk* srgb = png.Find("sRGB");
    ASSERT_NE(srgb, nullptr);
    EXPECT_EQ(srgb->data, std::vector<uint8_t>{uint8_t(intent)});
    // Setting the intent adds the sRGB chunk alone; the gAMA and cHRM chunks that may accompany it
    // are not written.
    EXPECT_EQ(png.Find("gAMA"), nullptr);
    EXPECT_EQ(png.Find("cHRM"), nullptr);
  }
  REALobject w = NewWriter();
  EXPECT_FALSE(SetsRGB(w, 4));
  std::vector<std::string> events = EventTexts(w);
  ASSERT_EQ(events.size(), 1u);
  // Looks for a part of the message, so that the wording around it can vary.
  EXPECT_NE(events[0].find("invalid sRGB rendering intent"), std::string::npos) << events[0];
}

TEST_P(WriterMetadataEvents, ICCProfileComesBackUnchanged) {
  std::string profile = pngtest::SmallIccProfile();
  REALobject w = NewWriter();
  pngtest::DecodedPng png = WriteRGB(
      w, [&] { EXPECT_TRUE(SetICCProfile(w, String("Small test", kEncodingUTF8), 0, String(profile))); });
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_TRUE(host().Events(w).empty()) << ::testing::PrintToString(EventTexts(w));
  // libpng examines the profile again while decoding and would report a flawed one as a warning,
  // so an empty list shows that it accepts both chunk and profile.
  EXPECT_TRUE(png.warnings.empty()) << "libpng reads it back: " << ::testing::PrintToString(png.warnings);
  const pngtest::Chunk* iccp = png.Find("iCCP");
  ASSERT_NE(iccp, nullptr);
  const std::string name = "Small test";
  ASSERT_GT(iccp->data.size(), name.size() + 2);
  EXPECT_EQ(std::string(iccp->data.begin(), iccp->data.begin() + name.size()), name);
  EXPECT_EQ(iccp->data[name.size()], 0) << "name terminator";
  EXPECT_EQ(iccp->data[name.size() + 1], 0) << "compression method";
  // The 16 spare bytes let a profile that came back slightly too long inflate without a buffer
  // error, so that the comparison below shows the difference.
  std::vector<uint8_t> inflated(profile.size() + 16);
  uLongf length = uLongf(inflated.size());
  // The zlib stream starts after the name, its terminator and the method byte, at offset 12 here.
  // uncompress changes length from the buffer's capacity to the number of bytes produced, which
  // the comparison then uses.
  ASSERT_EQ(uncompress(inflated.data(), &length, iccp->data.data() + name.size() + 2,
                       uLong(iccp->data.size() - name.size() - 2)),
            Z_OK);
  EXPECT_EQ(std::string(inflated.begin(), inflated.begin() + length), profile);
}

TEST_P(WriterMetadataEvents, ICCProfileEdgeCases) {
  // Without a profile nothing is set.
  REALobject empty = NewWriter();
  pngtest::DecodedPng png = WriteRGB(empty, [&] {
    // A null profile and an empty one both count as no profile: the calls succeed, even with a
    // null or empty name, and leave no chunk and no event.
    EXPECT_TRUE(SetICCProfile(empty, String("", kEncodingUTF8), 0, REALstring(nullptr)));
    EXPECT_TRUE(SetICCProfile(empty, REALstring(nullptr), 0, String("")));
  });
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_EQ(png.Find("iCCP"), nullptr);
  EXPECT_TRUE(host().Events(empty).empty());

  // PNG knows one compression method.
  REALobject method = NewWriter();
  EXPECT_FALSE(SetICCProfile(method, String("p", kEncodingUTF8), 1, String(pngtest::SmallIccProfile())));
  EXPECT_EQ(EventTexts(method), std::vector<std::string>{"Error: Invalid iCCP compression method"});
}

TEST_P(WriterMetadataEvents, PaletteAndAlphaOrdering) {
  const RBColor A = RGB(10, 0, 0), B = RGB(0, 20, 0), C = RGB(0, 0, 30), D = RGB(40, 40, 40);
  struct Case {
    const char* name;
    std::vector<RBInteger> alphas;
    std::vector<RBColor> colors;
    std::vector<RBColor> palette;  // PLTE as written
    std::vector<uint8_t> trns;     // empty: no tRNS chunk
  };
  // Entries are sorted by rising alpha because tRNS covers the first palette entries and those
  // beyond its end are opaque; a trailing run of 255 is left out. Equal alphas may change places:
  // {2, 2, 1} turns A, B, C into C, B, A. Only the low byte counts, so 300 is 44 and -1 is 255. An
  // alpha without a colour is dropped.
  const Case cases[] = {
      {"translucent first", {255, 0, 128, 255}, {A, B, C, D}, {B, C, A, D}, {0, 128}},
      {"not stable", {2, 2, 1}, {A, B, C}, {C, B, A}, {1, 2, 2}},
      {"low 8 bits", {300, -1}, {A, B}, {A, B}, {44}},
      {"all opaque", {255, 255, 255}, {A, B, C}, {A, B, C}, {}},
      {"more alphas than colours", {255, 0, 0}, {A, B}, {B, A}, {0}},
  };
  for (const Case& c : cases) {
    REALobject w = NewWriter();
    pngtest::DecodedPng png = WritePalette(w, c.colors.size(), [&] {
      // One call hands over alphas and colours together, since they have to be reordered as pairs.
      // SetAlphas and SetPalette then pass the sorted result on as tRNS and PLTE.
      EXPECT_TRUE(SetAlphaData(w, Integers(c.alphas), Colors(c.colors)));
      EXPECT_TRUE(SetAlphas(w));
      EXPECT_TRUE(SetPalette(w));
    });
    ASSERT_TRUE(png.ok) << c.name << ": " << png.error;
    const pngtest::Chunk* plte = png.Find("PLTE");
    ASSERT_NE(plte, nullptr) << c.name;
    EXPECT_EQ(plte->data, PaletteBytes(c.palette)) << c.name;
    const pngtest::Chunk* trns = png.Find("tRNS");
    if (c.trns.empty()) {
      EXPECT_EQ(trns, nullptr) << c.name;
    } else {
      ASSERT_NE(trns, nullptr) << c.name;
      EXPECT_EQ(trns->data, c.trns) << c.name;
    }
    EXPECT_TRUE(host().Events(w).empty()) << c.name << ": " << ::testing::PrintToString(EventTexts(w));
  }
}

// At most 256 colours are kept; the first 256.
TEST_F(MetadataTest, PaletteKeepsTheFirst256Colours) {
  std::vector<RBColor> colors;
  // The green byte is 0 up to entry 255 and 1 from there on, so all 300 colours differ and a
  // palette that kept the wrong ones would be noticed.
  for (int i = 0; i < 300; i++) colors.push_back(RGB(uint8_t(i), uint8_t(i >> 8), 7));
  REALobject w = NewWriter();
  pngtest::DecodedPng png = WritePalette(w, 256, [&] {
    EXPECT_TRUE(SetPaletteData(w, Colors(colors)));
    EXPECT_TRUE(SetPalette(w));
  });
  ASSERT_TRUE(png.ok) << png.error;
  colors.resize(256);
  EXPECT_EQ(png.Find("PLTE")->data, PaletteBytes(colors));
}

// An empty palette is refused by libpng for a palette image.
TEST_P(WriterMetadataEvents, EmptyPaletteIsRefused) {
  REALobject w = NewWriter();
  host().SetInteger(w, "Width", 1);
  host().SetInteger(w, "Height", 1);
  host().SetInteger(w, "Type", 3);
  ASSERT_TRUE(SetHeader(w));
  // The empty array itself is accepted; the refusal comes when SetPalette hands it to libpng, with
  // the type 3 header already set.
  EXPECT_TRUE(SetPaletteData(w, Colors({})));
  EXPECT_FALSE(SetPalette(w));
  EXPECT_EQ(EventTexts(w), std::vector<std::string>{"Error: Invalid palette"});
}

// An alphas array that shrinks while it is read: the missing index raises
// OutOfBoundsException, its alpha is 0, and the call goes on.
TEST_F(MetadataTest, AlphasShrinkingWhileRead) {
  const RBColor A = RGB(1, 0, 0), B = RGB(2, 0, 0), C = RGB(3, 0, 0);
  REALobject w = NewWriter();
  REALarray alphas = Integers({255, 200, 100});
  pngtest::DecodedPng png = WritePalette(w, 3, [&] {
    host().ShrinkAfterReads(alphas, 1);
    EXPECT_TRUE(SetAlphaData(w, alphas, Colors({A, B, C})));
    // The exception is collected before SetAlphas and SetPalette run, and there must be exactly
    // one, for the third alpha: 255 and 200 were still read. A failing ASSERT here leaves the
    // lambda only, so the image is written all the same.
    std::vector<standin::RaisedException> raised = host().TakeExceptions();
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].className, "OutOfBoundsException");
    EXPECT_TRUE(SetAlphas(w));
    EXPECT_TRUE(SetPalette(w));
  });
  ASSERT_TRUE(png.ok) << png.error;
  // Alphas 255, 200, 0: ordered C (0), B (200), A (255).
  EXPECT_EQ(png.Find("PLTE")->data, PaletteBytes({C, B, A}));
  EXPECT_EQ(png.Find("tRNS")->data, (std::vector<uint8_t>{0, 200}));
}

// Settings made after WriteInfo could not reach the PNG: they are refused
// with Error, and the image is written as begun.
TEST_P(WriterMetadataEvents, SettingsAfterWriteInfoAreRefused) {
  REALobject w = NewWriter();
  Image image = Pattern(2, 2, 2);
  ASSERT_TRUE(OpenMemory(w));
  SetSize(w, image);
  ASSERT_TRUE(SetRows(w, image.rows));
  ASSERT_TRUE(SetHeader(w));
  ASSERT_TRUE(WriteInfo(w));
  // The header chunks have already gone out, so each of these calls is refused with an Error of
  // its own. The chunk list at the end shows that neither gAMA nor pHYs slipped in behind the
  // image data.
  EXPECT_FALSE(SetGamma(w, 2.2));
  EXPECT_FALSE(SetResolution(w, 72, 72, 2));
  EXPECT_EQ(ErrorCount(w), 2u);
  ASSERT_TRUE(WriteRows(w));
  ASSERT_TRUE(WriteEnd(w));
  pngtest::DecodedPng png = pngtest::DecodePng(Finish(w));
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_EQ(png.ChunkTypes(), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
}

INSTANTIATE_BOTH_ATTACHMENTS(WriterMetadataEvents);

}  // namespace
}  // namespace writertest
