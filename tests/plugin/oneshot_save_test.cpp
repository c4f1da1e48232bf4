// The one-call savers: pictures into PNG strings and files, decoded here
// with libpng itself, never with the plugin's reader.
#if defined(__linux__)
#include <sys/fsuid.h>
#endif

#include <functional>
#include <random>

#include "oneshot_fixture.h"
#include "png_decode.h"

namespace oneshot {
namespace {

using picture_util::FirstDifference;
using picture_util::Opaque;
using picture_util::TestPattern;

// Colours are packed as 0xRRGGBB, the order Pixels unpacks and Inspect rebuilds from PLTE, so
// palettes and pixels can be compared with these constants directly.
constexpr RBColor kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// Expands packed colours into four bytes a pixel with alpha 255, in row order: 0x123456 becomes
// 18, 52, 86, 255.
Rgba Pixels(const std::vector<RBColor>& colors) {
  Rgba out;
  for (RBColor c : colors) {
    out.insert(out.end(),
               {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c), 255});
  }
  return out;
}

// What libpng finds in a saved PNG.
struct Saved {
  // Stays false when libpng refuses the data. The other fields then hold their defaults and say
  // nothing about the image, so tests assert ok before they look at anything else.
  bool ok = false;
  int colorType = -1;
  int bitDepth = 0;
  int interlace = -1;
  Rgba rgba;                          // colour types 2 and 6
  std::vector<uint8_t> indexes;       // colour type 3
  std::vector<RBColor> palette;       // PLTE
  std::vector<uint8_t> paletteAlpha;  // tRNS
  int gamma = -1;                     // gAMA times 100000; -1 without the chunk
  std::vector<std::string> chunks;    // in file order, runs of IDAT as one
  std::vector<int> filters;           // the filter byte of every row of every pass
};

// Decodes the bytes and flattens rows, palette and chunk list into one Saved. A decoding error is
// recorded with ADD_FAILURE because the fatal ASSERT macros need a function returning void; the
// caller then sees ok as false and stops itself.
Saved Inspect(const std::string& bytes) {
  Saved out;
  pngtest::DecodedPng png = pngtest::DecodePng(bytes);
  if (!png.ok) {
    ADD_FAILURE() << "libpng: " << png.error;
    return out;
  }
  out.ok = true;
  out.colorType = png.colorType;
  out.bitDepth = png.bitDepth;
  out.interlace = png.interlace;
  for (const std::vector<uint8_t>& row : png.rows) {
    if (png.colorType == 3) {
      // Takes one byte as one index, which holds for 8-bit palettes; tests that use the indexes
      // check bitDepth or the colours behind them.
      out.indexes.insert(out.indexes.end(), row.begin(), row.begin() + png.width);
      continue;
    }
    // Everything that is neither palette nor RGBA is read as three bytes a pixel, so only colour
    // types 2 and 6 with 8-bit channels fit here. A grey image would need a case of its own.
    size_t channels = png.colorType == 6 ? 4 : 3;
    for (size_t x = 0; x < png.width; ++x) {
      const uint8_t* p = &row[x * channels];
      // RGB pixels get alpha 255, so one rgba buffer serves both types and an RGB file compares
      // equal to the opaque form of its source.
      out.rgba.insert(out.rgba.end(), {p[0], p[1], p[2], channels == 4 ? p[3] : uint8_t(255)});
    }
  }
  if (const auto* plte = png.Find("PLTE")) {
    // Steps through whole triples only: nine bytes give three entries, and bytes short of a full
    // triple at the end are not read.
    for (size_t i = 0; i + 2 < plte->data.size(); i += 3) {
      out.palette.push_back(RBColor(plte->data[i]) << 16 | RBColor(plte->data[i + 1]) << 8 |
                            plte->data[i + 2]);
    }
  }
  if (const auto* trns = png.Find("tRNS")) out.paletteAlpha = trns->data;
  if (const auto* gama = png.Find("gAMA")) {
    // The chunk stores gamma as an integer scaled by 100000, so 45455 stands for 0.45455, the
    // reciprocal of 2.2.
    out.gamma = static_cast<int>(pngtest::ReadUInt32(gama->data, 0));
  }
  for (const std::string& type : png.ChunkTypes()) {
    // Skips an IDAT that directly follows another one. IHDR, IDAT, IDAT, IEND is listed as IHDR,
    // IDAT, IEND, so the expected lists do not depend on how the compressed data was split.
    if (type != "IDAT" || out.chunks.empty() || out.chunks.back() != "IDAT") {
      out.chunks.push_back(type);
    }
  }
  out.filters = pngtest::FilterTypes(png);
  return out;
}

class SaveTest : public OneshotTest {
 protected:
  // The PNG string one of the string functions returned ("" for nil);
  // its encoding must be none.
  std::string Taken(REALstring png) {
    // Nil has to be answered before the string is adopted and read. Since both nil and an empty
    // string end up as "", a test that cares about the difference must check the REALstring
    // itself.
    if (!png) return "";
    host().Adopt(png);
    EXPECT_EQ(host().Encoding(png), kEncodingNone);
    return host().Bytes(png);
  }
  REALarray Colors(const std::vector<RBColor>& colors) { return host().Adopt(host().NewColorArray(colors)); }
  REALarray Integers(const std::vector<RBInteger>& values) {
    return host().Adopt(host().NewIntegerArray(values));
  }
  bool Save3(const std::string& path, REALpicture pic, float gamma = 0.0f) {
    return host().CallExtension<bool>(File(path), kSaveAsPNG3, pic, gamma);
  }
  // The default gamma of 0 still writes a gAMA chunk, with the value 55556; a negative gamma is
  // what leaves the chunk out.
  bool Save8Bit(const std::string& path, REALpicture pic, REALarray colors, float gamma = 0.0f) {
    return host().CallExtension<bool>(File(path), kSave8Bit4, pic, colors, gamma);
  }
  bool Save8BitAlpha(const std::string& path, REALpicture pic, REALarray colors, REALarray alphas,
                     float gamma = 0.0f) {
    return host().CallExtension<bool>(File(path), kSave8BitAlpha5, pic, colors, alphas, gamma);
  }
  void ExpectNoException() { EXPECT_TRUE(host().TakeExceptions().empty()); }
  // Expects exactly one exception since the last check and takes it away, so several refusals can
  // be checked in a row, each right after its call.
  void ExpectException(const char* message) {
    std::vector<standin::RaisedException> raised = host().TakeExceptions();
    // Guards raised[0] below. As a fatal assertion in a helper it leaves only this helper, and the
    // calling test goes on.
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].className, "NilObjectException");
    EXPECT_EQ(raised[0].message, message);
  }
};

// ---- RGB and RGBA through every host kind

class SaveOnEveryHost : public SaveTest, public ::testing::WithParamInterface<standin::HostKind> {
 protected:
  // Only the host kind follows the test parameter; the other options keep their defaults, so a
  // failure on one host points to what differs between the kinds.
  standin::HostOptions HostOptions() override {
    standin::HostOptions options;
    options.kind = GetParam();
    return options;
  }
};

TEST_P(SaveOnEveryHost, APictureWithItsMaskDecodesToItsPixelsAndAlpha) {
  const int w = 17, h = 9;
  Rgba rgba = TestPattern(w, h, 2);
  REALpicture pic = PictureWithOwnMask(rgba, w, h);
  // Makes sure the mask really is attached on this host; without it the alpha checks below would
  // fail for a reason that has nothing to do with saving.
  ASSERT_NE(host().MaskOf(pic), nullptr);

  std::string fromString = Taken(host().CallGlobal<REALstring>(kPictureToString2, pic, 0.0f));
  ASSERT_TRUE(Save3(Path("own.png"), pic));
  std::string fromFile = pngtest::ReadFile(Path("own.png"));
  // String and file must agree byte for byte, which is stricter than decoding to the same pixels.
  EXPECT_EQ(fromFile, fromString);

  // The second way to alpha: the picture has no mask and the same alpha comes in as an argument.
  // All three PNGs must then decode to the same RGBA pixels.
  REALpicture plain = Picture(rgba, w, h);
  ASSERT_TRUE(
      host().CallExtension<bool>(File(Path("given.png")), kSaveAsPNG4, plain, Mask(rgba, w, h), 0.0f));
  for (const std::string& png : {fromString, fromFile, pngtest::ReadFile(Path("given.png"))}) {
    Saved decoded = Inspect(png);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.colorType, 6);
    EXPECT_EQ(decoded.bitDepth, 8);
    EXPECT_EQ(FirstDifference(rgba, decoded.rgba, w), "");
  }
  ExpectNoException();
}

INSTANTIATE_TEST_SUITE_P(Hosts, SaveOnEveryHost,
                         ::testing::Values(standin::HostKind::Desktop, standin::HostKind::Console,
                                           standin::HostKind::Web),
                         [](const ::testing::TestParamInfo<standin::HostKind>& param) {
                           // The returned text becomes the end of the test's name, which
                           // googletest wants unique and made of letters, digits or underscores. A
                           // new host kind in the list above needs its case here.
                           switch (param.param) {
                             case standin::HostKind::Desktop: return "Desktop";
                             case standin::HostKind::Console: return "Console";
                             case standin::HostKind::Web: return "Web";
                           }
                           return "";
                         });

// ---- Pictures with an alpha channel of their own

struct AlphaHost {
  // Used only as the end of the test's name; kind alone decides which host runs.
  const char* name;
  standin::HostKind kind;
};

class SaveAlphaPicture : public SaveTest, public ::testing::WithParamInterface<AlphaHost> {
 protected:
  standin::HostOptions HostOptions() override {
    standin::HostOptions options;
    options.kind = GetParam().kind;
    return options;
  }
};

// Without a mask the picture's own alpha is saved: opaque, half (a value
// libgd's 7 bits hold exactly) and clear pixels, colours un-premultiplied.
// A mask still wins over it; without an alpha channel the PNG stays RGB.
TEST_P(SaveAlphaPicture, OwnAlphaIsSavedWithoutAMask) {
  const int w = 4, h = 2;
  // The colour channels are 0 or 255 only, so premultiplying loses nothing at alpha 126: 255 * 126
  // / 255 is 126, and 126 * 255 / 126 is 255 again. In-between values could come back rounded and
  // would need a tolerance.
  const Rgba rgba = {255, 0, 0, 255, 0,   255, 0,   126, 0, 0,   255, 0,   255, 255, 255, 126,
                     0,   0, 0, 255, 255, 0,   255, 126, 0, 255, 255, 255, 0,   0,   0,   0};
  // The last argument gives this picture an alpha channel. The plain picture at the end is made
  // without it, gets the same bytes, and must save as RGB.
  REALpicture pic = host().Adopt(host().NewPicture(w, h, 0, true));
  // A row starts at y * w * 4 bytes, so row 1 of this four-pixel picture starts at byte 16; the
  // product is taken as size_t. The final 4 is the distance between pixels.
  for (int y = 0; y < h; ++y) host().WriteRow(pic, y, &rgba[size_t(y) * w * 4], 4);

  std::string png = Taken(host().CallGlobal<REALstring>(kPictureToString2, pic, 0.0f));
  ASSERT_TRUE(Save3(Path("alpha.png"), pic));
  // A premultiplied (desktop) pixel keeps no colour where it is clear;
  // libgd's straight alpha keeps it.
  Rgba expected = rgba;
  for (size_t i = 0; i < expected.size(); i += 4) {
    if (expected[i + 3] == 0 && GetParam().kind == standin::HostKind::Desktop)
      expected[i] = expected[i + 1] = expected[i + 2] = 0;
  }
  for (const std::string& bytes : {png, pngtest::ReadFile(Path("alpha.png"))}) {
    Saved decoded = Inspect(bytes);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.colorType, 6);
    EXPECT_EQ(FirstDifference(expected, decoded.rgba, w), "");
  }

  // A given mask replaces the picture's alpha.
  REALpicture mask = host().Adopt(host().NewPicture(w, h));
  // The mask is opaque everywhere while the picture's own alpha is 126 or 0 in places. Any alpha
  // other than 255 in the result would therefore have come from the picture and not from the mask.
  Rgba opaque = Opaque(rgba);
  for (int y = 0; y < h; ++y) host().WriteMaskRow(mask, y, &opaque[size_t(y) * w * 4], 4);
  Saved masked = Inspect(Taken(host().CallGlobal<REALstring>(kPictureToString3, pic, mask, 0.0f)));
  ASSERT_TRUE(masked.ok);
  EXPECT_EQ(masked.colorType, 6);
  // Starts at the first alpha byte and steps by pixel; i / 4 turns the offset back into a pixel
  // number for the message. The type is still 6, since an opaque mask is a mask all the same.
  for (size_t i = 3; i < masked.rgba.size(); i += 4) EXPECT_EQ(masked.rgba[i], 255) << i / 4;

  REALpicture plain = host().Adopt(host().NewPicture(w, h));
  for (int y = 0; y < h; ++y) host().WriteRow(plain, y, &rgba[size_t(y) * w * 4], 4);
  Saved rgb = Inspect(Taken(host().CallGlobal<REALstring>(kPictureToString2, plain, 0.0f)));
  ASSERT_TRUE(rgb.ok);
  EXPECT_EQ(rgb.colorType, 2);
  ExpectNoException();
}

INSTANTIATE_TEST_SUITE_P(Hosts, SaveAlphaPicture,
                         ::testing::Values(AlphaHost{"CairoARGB32", standin::HostKind::Desktop},
                                           AlphaHost{"Console", standin::HostKind::Console},
                                           AlphaHost{"Web", standin::HostKind::Web}),
                         [](const ::testing::TestParamInfo<AlphaHost>& p) {
                           return std::string(p.param.name);
                         });

// ---- What each of the eight RGB functions passes on

struct RgbCase {
  const char* name;
  bool givenMask;  // the function takes a mask argument (given here: the own mask's twin)
  bool full;       // the function takes gamma, Interlace and FilterType
  bool toFile;
};

// All eight combinations of the three flags, once each. Run picks the function by the flags and
// never by the name, so a name that does not match its flags would only mislabel the result.
const RgbCase kRgbCases[] = {
    {"PictureToPNGStringZUX2", false, false, false},
    {"PictureToPNGStringZUX3", true, false, false},
    {"PictureToPNGStringZUX4", false, true, false},
    {"PictureToPNGStringZUX5", true, true, false},
    {"SaveAsPNGZUX3", false, false, true},
    {"SaveAsPNGZUX4", true, false, true},
    {"SaveAsPNGZUX5", false, true, true},
    {"SaveAsPNGZUX6", true, true, true},
};

class RgbFunction : public SaveTest, public ::testing::WithParamInterface<RgbCase> {
 protected:
  // Calls the case's function; mask is passed where it takes one. "" when
  // it gave nil or false.
  std::string Run(REALpicture pic, REALpicture mask, float gamma, bool interlace, RBInteger filter) {
    // Of the four flag tests in either half exactly one holds, so one plugin function is called.
    // Functions without the full set never see interlace and filter, and the expectations have to
    // allow for that.
    const RgbCase& c = GetParam();
    if (!c.toFile) {
      REALstring s = nullptr;
      if (!c.givenMask && !c.full) s = host().CallGlobal<REALstring>(kPictureToString2, pic, gamma);
      if (c.givenMask && !c.full) s = host().CallGlobal<REALstring>(kPictureToString3, pic, mask, gamma);
      if (!c.givenMask && c.full)
        s = host().CallGlobal<REALstring>(kPictureToString4, pic, gamma, interlace, filter);
      if (c.givenMask && c.full)
        s = host().CallGlobal<REALstring>(kPictureToString5, pic, mask, gamma, interlace, filter);
      return Taken(s);
    }
    std::string path = Path("rgb.png");
    // Run is called several times in one test with the same path. Without this a save that failed
    // could leave the previous PNG in place and its bytes would be read as the new result.
    unlink(path.c_str());
    REALfolderItem file = File(path);
    bool saved = false;
    if (!c.givenMask && !c.full) saved = host().CallExtension<bool>(file, kSaveAsPNG3, pic, gamma);
    if (c.givenMask && !c.full) saved = host().CallExtension<bool>(file, kSaveAsPNG4, pic, mask, gamma);
    if (!c.givenMask && c.full)
      saved = host().CallExtension<bool>(file, kSaveAsPNG5, pic, gamma, interlace, filter);
    if (c.givenMask && c.full)
      saved = host().CallExtension<bool>(file, kSaveAsPNG6, pic, mask, gamma, interlace, filter);
    std::string bytes = pngtest::ReadFile(path);
    // Ties the return value to the disk: true needs a file with content, false must leave nothing
    // behind.
    EXPECT_EQ(saved, !bytes.empty());
    return saved ? bytes : "";
  }
};

TEST_P(RgbFunction, WritesGammaInterlaceAndFilterAsAsked) {
  const int w = 11, h = 10;
  Rgba rgba = TestPattern(w, h, 4);
  REALpicture pic = PictureWithOwnMask(rgba, w, h);
  REALpicture mask = Mask(rgba, w, h);
  struct Setting {
    float gamma;
    bool interlace;
    RBInteger filter;
    int gAMA;  // -1: no chunk
  };
  // Gamma 0 asks for the default chunk, a negative gamma for none, and others are stored as the
  // reciprocal times 100000: 100000 / 2.2 is 45454.5, stored as 45455. Filter -1 leaves the choice
  // to the writer, so filters are checked only for the settings 0 and 4.
  const Setting settings[] = {
      {0.0f, false, -1, 55556}, {-1.0f, false, -1, -1}, {2.2f, true, 0, 45455}, {1.0f, true, 4, 100000}};
  for (const Setting& s : settings) {
    SCOPED_TRACE(testing::Message() << "gamma " << s.gamma << " interlace " << s.interlace);
    std::string png = Run(pic, mask, s.gamma, s.interlace, s.filter);
    // Also stops here on the "" that Run gives for nil or false, before anything is decoded.
    ASSERT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    Saved decoded = Inspect(png);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.colorType, 6);
    EXPECT_EQ(FirstDifference(rgba, decoded.rgba, w), "");
    // The whole list is compared, so a chunk nobody asked for fails as well as a missing one. The
    // PNG standard wants gAMA ahead of the image data.
    std::vector<std::string> expected = {"IHDR"};
    if (s.gAMA >= 0) expected.push_back("gAMA");
    expected.insert(expected.end(), {"IDAT", "IEND"});
    EXPECT_EQ(decoded.chunks, expected);
    EXPECT_EQ(decoded.gamma, s.gAMA);
    // A function without the Interlace argument must write a plain image even for the settings
    // that ask for Adam7.
    bool interlaced = GetParam().full && s.interlace;
    EXPECT_EQ(decoded.interlace, interlaced ? 1 : 0);
    if (GetParam().full && s.filter >= 0) {
      // An empty list would let the loop below pass without looking at a single row.
      ASSERT_FALSE(decoded.filters.empty());
      for (int f : decoded.filters) ASSERT_EQ(f, s.filter);
    }
  }
  ExpectNoException();
}

TEST_P(RgbFunction, ANilPictureGivesNilOrFalseAndNoException) {
  std::string path = Path("rgb.png");
  // The four bytes act as a marker: if they are still there afterwards, the refused call neither
  // truncated nor rewrote the file.
  ASSERT_TRUE(pngtest::WriteFile(path, "keep"));
  const RgbCase& c = GetParam();
  if (c.toFile) {
    // Run() removes the file first; the nil check must come before any file work.
    REALfolderItem file = File(path);
    REALpicture nil = nullptr;
    bool saved =
        c.givenMask
            ? (c.full ? host().CallExtension<bool>(file, kSaveAsPNG6, nil, nil, 0.0f, false, RBInteger(-1))
                      : host().CallExtension<bool>(file, kSaveAsPNG4, nil, nil, 0.0f))
            : (c.full ? host().CallExtension<bool>(file, kSaveAsPNG5, nil, 0.0f, false, RBInteger(-1))
                      : host().CallExtension<bool>(file, kSaveAsPNG3, nil, 0.0f));
    EXPECT_FALSE(saved);
    EXPECT_EQ(pngtest::ReadFile(path), "keep");
  } else {
    // The mask is a real one here, so it is the nil picture alone that must end the call. For
    // functions without a mask argument Run ignores it.
    EXPECT_EQ(Run(nullptr, Mask(Opaque(TestPattern(2, 2)), 2, 2), 0.0f, false, -1), "");
  }
  ExpectNoException();
}

INSTANTIATE_TEST_SUITE_P(Functions, RgbFunction, ::testing::ValuesIn(kRgbCases),
                         [](const ::testing::TestParamInfo<RgbCase>& param) {
                           return std::string(param.param.name);
                         });

TEST_F(SaveTest, TheMaskDecidesBetweenRGBAndRGBA) {
  const int w = 4, h = 3;
  Rgba rgba = TestPattern(w, h, 8);
  REALpicture withMask = PictureWithOwnMask(rgba, w, h);
  REALpicture withoutMask = Picture(rgba, w, h);
  REALpicture nil = nullptr;
  struct Case {
    const char* name;
    std::string png;
    int colorType;
  };
  // A nil mask given explicitly means no mask: the function does not fall back to the picture's
  // own, so the second case is RGB although the same picture gives RGBA in the first.
  const Case cases[] = {
      {"own mask", Taken(host().CallGlobal<REALstring>(kPictureToString2, withMask, 0.0f)), 6},
      {"own mask, nil given", Taken(host().CallGlobal<REALstring>(kPictureToString3, withMask, nil, 0.0f)),
       2},
      {"no mask", Taken(host().CallGlobal<REALstring>(kPictureToString2, withoutMask, 0.0f)), 2},
      {"mask given",
       Taken(host().CallGlobal<REALstring>(kPictureToString3, withoutMask, Mask(rgba, w, h), 0.0f)), 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Saved decoded = Inspect(c.png);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.colorType, c.colorType);
    // Inspect fills in alpha 255 for RGB files, so those are held against the opaque form of the
    // pattern.
    EXPECT_EQ(FirstDifference(c.colorType == 6 ? rgba : Opaque(rgba), decoded.rgba, w), "");
  }
  // The own mask was only looked at: none was made, and its reference went back.
  EXPECT_EQ(host().MaskOf(withoutMask), nullptr);
  EXPECT_EQ(host().RefCount(host().MaskOf(withMask)), 1);
}

// The plugin looks the entry point up on first use, so switching it off
// now is as if the host never had it.
TEST_F(SaveTest, AHostWithoutREALGetPictureMaskGivesRGB) {
  host().DisableEntry("REALGetPictureMask");
  Rgba rgba = TestPattern(3, 2);
  REALpicture pic = PictureWithOwnMask(rgba, 3, 2);
  // The picture does carry a mask, but the plugin has no way to ask for it, and the save must go
  // on as RGB with the colours intact rather than fail.
  Saved decoded = Inspect(Taken(host().CallGlobal<REALstring>(kPictureToString2, pic, 0.0f)));
  ASSERT_TRUE(decoded.ok);
  EXPECT_EQ(decoded.colorType, 2);
  EXPECT_EQ(FirstDifference(Opaque(rgba), decoded.rgba, 3), "");
}

// Every host allocation a save makes may fail (the own mask, the PNG
// string): the result is nil or the complete PNG, and nothing is left behind
// (the fixture checks).
TEST_F(SaveTest, AFailedHostAllocationGivesNilAndLeaksNothing) {
  const int w = 5, h = 4;
  Rgba rgba = TestPattern(w, h, 6);
  REALpicture pic = PictureWithOwnMask(rgba, w, h);
  // Fails the first allocation, then the second, and so on until a save needs fewer than n. If a
  // save makes two, n = 1 and n = 2 each hit one, and n = 3 finds a count of 2, below 3, so that
  // run had no failure and ends the loop. The limit of 50 only bounds it.
  for (int n = 1; n < 50; ++n) {
    SCOPED_TRACE(n);
    host().FailAllocationAt(n);
    REALstring png = host().CallGlobal<REALstring>(kPictureToString2, pic, 0.0f);
    bool done = host().AllocationCount() < n;
    // Failing is switched off before the result is adopted and decoded, so that the test's own
    // host calls are not hit.
    host().FailAllocationAt(0);
    if (png) {
      Saved decoded = Inspect(Taken(png));
      // A save that lost the mask and quietly wrote RGB instead would show up here as an alpha
      // difference; such a result counts as wrong, not as a fallback.
      EXPECT_EQ(FirstDifference(rgba, decoded.rgba, w), "");
    }
    if (done) {
      // The run that met no failure must succeed, otherwise a function that returned nil every
      // time would pass.
      EXPECT_NE(png, nullptr);
      break;
    }
  }
  // Exceptions raised along the way are dropped unread; the test makes no demand on them.
  host().TakeExceptions();
}

// ---- 8-bit palette images

TEST_F(SaveTest, EightBitPaletteGivesMissingColoursTheFirstIndex) {
  REALpicture pic = Picture(Pixels({kRed, kGreen, kWhite, kBlue, kGreen, 0x123456}), 3, 2);
  ASSERT_TRUE(Save8Bit(Path("p.png"), pic, Colors({kRed, kGreen, kBlue})));
  std::string png = pngtest::ReadFile(Path("p.png"));
  Saved decoded = Inspect(png);
  ASSERT_TRUE(decoded.ok);
  EXPECT_EQ(decoded.colorType, 3);
  EXPECT_EQ(decoded.bitDepth, 8);
  EXPECT_EQ(decoded.palette, (std::vector<RBColor>{kRed, kGreen, kBlue}));
  EXPECT_TRUE(decoded.paletteAlpha.empty());
  // Row by row the pixels are red, green, white and blue, green, 0x123456. White and 0x123456 are
  // not in the palette and become 0, the index of red, with no search for a near colour.
  EXPECT_EQ(decoded.indexes, (std::vector<uint8_t>{0, 1, 0, 2, 1, 0}));
  EXPECT_EQ(decoded.gamma, 55556);
  EXPECT_EQ(decoded.interlace, 0);
  ExpectNoException();
}

TEST_F(SaveTest, EightBitAlphaPutsTransparentEntriesFirst) {
  REALpicture pic = Picture(Pixels({kRed, kGreen, kBlue, kGreen}), 2, 2);
  // A tRNS chunk lists alphas from entry 0 on, and entries past its end count as opaque. Moving
  // green with its alpha 0 to the front lets one byte do; red shifts to index 1 and blue stays at
  // 2, so red, green, blue, green becomes 1, 0, 2, 0.
  ASSERT_TRUE(Save8BitAlpha(Path("a.png"), pic, Colors({kRed, kGreen, kBlue}), Integers({255, 0, 255})));
  std::string png = pngtest::ReadFile(Path("a.png"));
  Saved decoded = Inspect(png);
  ASSERT_TRUE(decoded.ok);
  EXPECT_EQ(decoded.colorType, 3);
  EXPECT_EQ(decoded.palette, (std::vector<RBColor>{kGreen, kRed, kBlue}));
  EXPECT_EQ(decoded.paletteAlpha, (std::vector<uint8_t>{0}));
  EXPECT_EQ(decoded.indexes, (std::vector<uint8_t>{1, 0, 2, 0}));

  // All opaque: no tRNS chunk, order kept.
  ASSERT_TRUE(
      Save8BitAlpha(Path("b.png"), pic, Colors({kRed, kGreen, kBlue}), Integers({255, 255, 255}), -1.0f));
  decoded = Inspect(pngtest::ReadFile(Path("b.png")));
  EXPECT_EQ(decoded.palette, (std::vector<RBColor>{kRed, kGreen, kBlue}));
  EXPECT_TRUE(decoded.paletteAlpha.empty());
  EXPECT_EQ(decoded.gamma, -1);
  ExpectNoException();
}

TEST_F(SaveTest, EightBitFunctionsWithInterlaceAndFilter) {
  const int w = 9, h = 9;
  std::vector<RBColor> colors;
  // Nine columns are a multiple of three, so each row repeats red, green, blue, and every palette
  // entry is in use.
  for (int i = 0; i < w * h; ++i) colors.push_back(i % 3 == 0 ? kRed : i % 3 == 1 ? kGreen : kBlue);
  REALpicture pic = Picture(Pixels(colors), w, h);
  ASSERT_TRUE(host().CallExtension<bool>(File(Path("i.png")), kSave8Bit6, pic, Colors({kRed, kGreen, kBlue}),
                                         2.2f, true, RBInteger(0)));
  ASSERT_TRUE(host().CallExtension<bool>(File(Path("j.png")), kSave8BitAlpha7, pic,
                                         Colors({kRed, kGreen, kBlue}), Integers({255, 0, 128}), 2.2f, true,
                                         RBInteger(0)));
  for (const char* name : {"i.png", "j.png"}) {
    SCOPED_TRACE(name);
    std::string png = pngtest::ReadFile(Path(name));
    Saved decoded = Inspect(png);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.colorType, 3);
    EXPECT_EQ(decoded.interlace, 1);
    EXPECT_EQ(decoded.gamma, 45455);
    ASSERT_FALSE(decoded.filters.empty());
    for (int f : decoded.filters) ASSERT_EQ(f, 0);
    ASSERT_EQ(decoded.indexes.size(), colors.size());
    for (size_t i = 0; i < colors.size(); ++i) {
      // Compares colours through the palette and not raw indexes, because the second file has its
      // entries reordered for transparency. The at() call turns an index beyond the palette into a
      // test failure instead of a stray read.
      ASSERT_EQ(decoded.palette.at(decoded.indexes[i]), colors[i]) << "pixel " << i;
    }
  }
  // The alphas given were 255, 0, 128 for red, green, blue. Only the two below 255 are listed, so
  // green and blue lead the palette and opaque red follows them.
  EXPECT_EQ(Inspect(pngtest::ReadFile(Path("j.png"))).paletteAlpha, (std::vector<uint8_t>{0, 128}));
  ExpectNoException();
}

TEST_F(SaveTest, NilArraysRaiseAndNilPicturesDoNot) {
  REALpicture pic = Picture(Pixels({kRed}), 1, 1);
  REALarray colors = Colors({kRed});
  REALarray alphas = Integers({0});
  REALpicture nilPicture = nullptr;
  REALarray nil = nullptr;
  std::string path = Path("nil.png");

  EXPECT_FALSE(Save8Bit(path, pic, nil));
  ExpectException("Colors array is nil");
  EXPECT_FALSE(Save8BitAlpha(path, pic, colors, nil));
  ExpectException("Alphas array is nil");
  EXPECT_FALSE(Save8BitAlpha(path, pic, nil, alphas));
  ExpectException("Colors array is nil");
  // With both arrays nil the colours are checked first, and only that one exception is raised.
  EXPECT_FALSE(Save8BitAlpha(path, pic, nil, nil));
  ExpectException("Colors array is nil");
  EXPECT_FALSE(host().CallExtension<bool>(File(path), kSave8Bit6, pic, nil, 0.0f, false, RBInteger(-1)));
  ExpectException("Colors array is nil");
  EXPECT_FALSE(
      host().CallExtension<bool>(File(path), kSave8BitAlpha7, pic, colors, nil, 0.0f, false, RBInteger(-1)));
  ExpectException("Alphas array is nil");
  EXPECT_EQ(access(path.c_str(), F_OK), -1) << "no file for refused arguments";

  // Must come after the check that no file exists, since this creates it. From here on the file
  // has content that refused calls must not touch.
  ASSERT_TRUE(pngtest::WriteFile(path, "keep"));
  // The picture is checked before the arrays: with a nil picture even nil arrays raise nothing and
  // the call just returns false.
  EXPECT_FALSE(Save8Bit(path, nilPicture, nil));
  EXPECT_FALSE(Save8Bit(path, nilPicture, colors));
  EXPECT_FALSE(Save8BitAlpha(path, nilPicture, nil, nil));
  EXPECT_FALSE(
      host().CallExtension<bool>(File(path), kSave8Bit6, nilPicture, colors, 0.0f, false, RBInteger(-1)));
  EXPECT_FALSE(host().CallExtension<bool>(File(path), kSave8BitAlpha7, nilPicture, colors, alphas, 0.0f,
                                          false, RBInteger(-1)));
  ExpectNoException();
  EXPECT_EQ(pngtest::ReadFile(path), "keep");
}

// libpng refuses an empty palette: the save fails before the file is
// opened, so the file there stays as it was.
TEST_F(SaveTest, ARefusedPaletteLeavesAnExistingFileAlone) {
  std::string path = Path("keep.png");
  ASSERT_TRUE(pngtest::WriteFile(path, "keep"));
  REALpicture pic = Picture(Pixels({kRed, kBlue}), 2, 1);
  // An empty array is not a nil one, so no exception is due; the refusal shows only as false.
  EXPECT_FALSE(Save8Bit(path, pic, Colors({})));
  EXPECT_FALSE(Save8BitAlpha(path, pic, Colors({}), Integers({})));
  EXPECT_EQ(pngtest::ReadFile(path), "keep");
  ExpectNoException();
}

// ---- Destinations that cannot be written

// Runs f with file-system permission checks made as an ordinary user, so
// that a read-only folder refuses us even when the tests run as root.
#if defined(__linux__)
bool AsOrdinaryUser(const std::function<bool()>& f) {
  bool root = geteuid() == 0;
  // Root passes permission checks, which would let the write into the read-only folder succeed.
  // Only the file-system user id is changed, and the effective id stays root, which is what allows
  // it to be set back after f.
  if (root) setfsuid(65534);
  bool result = f();
  if (root) setfsuid(0);
  return result;
}

// Noise that deflate cannot shrink: a picture whose PNG is larger than the
// writer's 1 MiB stream buffer.
Rgba Noise(int width, int height) {
  // The fixed seed gives the same picture on every run, so its compressed size does not vary
  // either.
  std::mt19937 random(7);
  Rgba out(static_cast<size_t>(width) * height * 4);
  for (uint8_t& byte : out) byte = static_cast<uint8_t>(random());
  return out;
}

TEST_F(SaveTest, AnUnwritableDestinationGivesFalseAndNoOpenStream) {
  std::string readOnly = Path("readonly");
  // Mode 0555 allows listing and entering the folder but not creating files in it.
  ASSERT_EQ(mkdir(readOnly.c_str(), 0555), 0);
  REALpicture small = PictureWithOwnMask(TestPattern(8, 8), 8, 8);
  // It has no mask and is saved as RGB: 700 * 700 * 3 is 1,470,000 bytes, above the 1,048,576 of
  // the buffer. In the palette saves each pixel becomes index 0 of a one-entry palette, so only
  // Save3 produces the large stream.
  REALpicture large = Picture(Noise(700, 700), 700, 700);
  REALarray colors = Colors({kRed});
  REALarray alphas = Integers({0});
  struct Destination {
    const char* name;
    std::string path;
    REALpicture pic;
    bool created;  // the file exists afterwards
  };
  // On Linux /dev/full can be opened but every write to it fails for lack of space. A small PNG
  // fits the stream buffer, so the error appears only when the buffer is flushed; the large one
  // already meets it while writing. The device and the folder exist beforehand, hence true.
  const Destination destinations[] = {
      {"missing folder", Path("missing/a.png"), small, false},
      {"read-only folder", readOnly + "/a.png", small, false},
      {"a folder", Folder(), small, true},
      {"full device", "/dev/full", small, true},
      {"full device, larger than the stream buffer", "/dev/full", large, true},
  };
  for (const Destination& d : destinations) {
    SCOPED_TRACE(d.name);
    // Taken before the three saves and compared after them, so a stream left open on a failure
    // path shows as a higher count.
    int descriptors = OpenDescriptors();
    EXPECT_FALSE(AsOrdinaryUser([&] { return Save3(d.path, d.pic); }));
    EXPECT_FALSE(AsOrdinaryUser([&] { return Save8Bit(d.path, d.pic, colors); }));
    EXPECT_FALSE(AsOrdinaryUser([&] { return Save8BitAlpha(d.path, d.pic, colors, alphas); }));
    EXPECT_EQ(OpenDescriptors(), descriptors);
    EXPECT_EQ(access(d.path.c_str(), F_OK) == 0, d.created);
    ExpectNoException();
  }
}
#else
TEST_F(SaveTest, AnUnwritableDestinationGivesFalseAndNoOpenStream) {
  GTEST_SKIP() << "needs Linux: /dev/full, a file-system user id and /proc/self/fd";
}
#endif

}  // namespace
}  // namespace oneshot
