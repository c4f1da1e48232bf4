// The one-call loaders: PNG strings and files into PNGPictureZUX objects and
// into pictures that carry their mask.
#include <cmath>
#include <cstddef>
#include <iterator>

#include <png.h>

#include "oneshot/picture_data.h"
#include "oneshot_fixture.h"
#include "png_chunks.h"
#include "png_encode.h"
#include "pngzux/declarations.h"

namespace oneshot {
namespace {

using picture_util::FirstDifference;
using picture_util::Opaque;
using picture_util::ReadRgba;
using picture_util::TestPattern;

// The rows of a PNG of colour type 2 (RGB) or 6 (RGBA) holding rgba.
std::vector<std::vector<uint8_t>> PngRows(const Rgba& rgba, int width, int height, bool alpha) {
  std::vector<std::vector<uint8_t>> rows(height);
  int channels = alpha ? 4 : 3;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The size_t cast makes the index arithmetic wide before it multiplies. In a 13-pixel row,
      // pixel (2, 1) starts at (13 + 2) * 4 = 60.
      const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
      // With 3 channels the alpha byte is dropped, so a test that compares alpha for an RGB file
      // has to start from opaque pixels.
      rows[y].insert(rows[y].end(), p, p + channels);
    }
  }
  return rows;
}

// Size, colour type and depth are overwritten to fit the rows; the caller's other options, such as
// interlace, gamma or chunk size, pass through. The options are a copy, so the caller's stay as
// they were.
std::string EncodeRgba(const Rgba& rgba, int width, int height, bool alpha,
                       pngtest::EncodeOptions options = {}) {
  options.width = width;
  options.height = height;
  options.colorType = alpha ? 6 : 2;
  options.bitDepth = 8;
  return pngtest::EncodePNG(options, PngRows(rgba, width, height, alpha));
}

enum class Loader { StringToObject, FileToObject, StringToPicture };

// These strings become part of the generated test names, so they must be distinct and hold just
// letters, digits and underscores.
const char* LoaderName(Loader loader) {
  switch (loader) {
    case Loader::StringToObject: return "PNGStringToPNGPictureZUX";
    case Loader::FileToObject: return "OpenAsPNGZUX";
    case Loader::StringToPicture: return "PNGStringToPictureZUX";
  }
  // Not reached for the three enumerators; it gives the function a value on the path after the
  // switch.
  return "";
}

// Load hides how the three loaders differ, one returning a picture and two an object, so that one
// test body can run over all of them. The results are adopted by the host, and the tests must not
// release them again.
class LoadTest : public OneshotTest {
 protected:
  // One reference for the test, dropped by the host at the end.
  REALobject LoadObject(const std::string& png, float gamma = 0.0f, bool allowDamaged = false) {
    return host().Adopt(host().CallGlobal<REALobject>(kStringToPNGPicture, Bytes(png), gamma, allowDamaged));
  }
  REALobject OpenFile(const std::string& path, float gamma = 0.0f, bool allowDamaged = false) {
    return host().Adopt(host().CallExtension<REALobject>(File(path), kOpenAsPNG, gamma, allowDamaged));
  }
  REALpicture LoadPicture(const std::string& png, float gamma = 0.0f, bool allowDamaged = false) {
    return host().Adopt(host().CallGlobal<REALpicture>(kStringToPicture, Bytes(png), gamma, allowDamaged));
  }

  // What a loader delivered, as RGBA (alpha 255 without a mask), or empty
  // when it delivered nil; hasMask tells whether a mask came with it.
  struct Loaded {
    // Stays false for nil; tests check it before they use the other members, which then hold
    // nothing.
    bool present = false;
    bool hasMask = false;
    int width = 0, height = 0;
    Rgba rgba;
  };
  Loaded Load(Loader loader, const std::string& png, float gamma = 0.0f, bool allowDamaged = false) {
    Loaded out;
    if (loader == Loader::StringToPicture) {
      REALpicture picture = LoadPicture(png, gamma, allowDamaged);
      if (!picture) return out;
      // The picture loader has no object with a Mask property; its mask belongs to the picture
      // itself and is fetched from there.
      REALpicture mask = host().MaskOf(picture, false);
      out = {true, mask != nullptr, host().Width(picture), host().Height(picture),
             ReadRgba(host(), picture, mask)};
      return out;
    }
    REALobject object;
    if (loader == Loader::StringToObject) {
      object = LoadObject(png, gamma, allowDamaged);
    } else {
      // One name in the test's own folder, rewritten by each call; TearDown removes the folder
      // with it.
      std::string path = Path("load.png");
      EXPECT_TRUE(pngtest::WriteFile(path, png));
      object = OpenFile(path, gamma, allowDamaged);
    }
    if (!object) return out;
    EXPECT_EQ(host().ClassOf(object), "PNGPictureZUX");
    REALpicture pict = host().GetObject(object, "Pict");
    REALpicture mask = host().GetObject(object, "Mask");
    EXPECT_NE(pict, nullptr);
    // The size is taken from the object's properties and then compared with that of the picture,
    // so the two cannot disagree unnoticed.
    out = {true, mask != nullptr, static_cast<int>(host().GetInteger(object, "Width")),
           static_cast<int>(host().GetInteger(object, "Height")), ReadRgba(host(), pict, mask)};
    if (pict) {
      EXPECT_EQ(host().Width(pict), out.width);
      EXPECT_EQ(host().Height(pict), out.height);
    }
    return out;
  }
};

struct ImageCase {
  const char* name;
  bool alpha;
  bool interlace;
};

// Alpha and interlacing in all four combinations; with the three loaders this makes 12 tests.
const ImageCase kImages[] = {
    {"rgb", false, false},
    {"rgba", true, false},
    {"rgb_interlaced", false, true},
    {"rgba_interlaced", true, true},
};

class LoadEveryImage : public LoadTest,
                       public ::testing::WithParamInterface<std::tuple<Loader, ImageCase>> {};

TEST_P(LoadEveryImage, DeliversExactlyItsPixelsWithAMaskForAlphaOnly) {
  Loader loader = std::get<0>(GetParam());
  ImageCase image = std::get<1>(GetParam());
  // Neither side is a multiple of 8, so the interlaced versions have incomplete blocks at the
  // right and bottom edges.
  const int w = 13, h = 7;
  Rgba rgba = TestPattern(w, h, 5);
  // An RGB file stores no alpha, and Load reports 255 where there is no mask, so the expected
  // pixels need the same alpha.
  if (!image.alpha) rgba = Opaque(rgba);
  pngtest::EncodeOptions options;
  options.interlace = image.interlace;
  std::string png = EncodeRgba(rgba, w, h, image.alpha, options);
  ASSERT_FALSE(png.empty());

  // A gamma of -1 leaves the samples as stored, which allows an exact comparison.
  Loaded loaded = Load(loader, png, -1.0f);
  ASSERT_TRUE(loaded.present);
  EXPECT_EQ(loaded.hasMask, image.alpha);
  EXPECT_EQ(loaded.width, w);
  EXPECT_EQ(loaded.height, h);
  // FirstDifference gives an empty string when the pixels agree, and otherwise its text shows up
  // in the failure.
  EXPECT_EQ(FirstDifference(rgba, loaded.rgba, w), "");
}

INSTANTIATE_TEST_SUITE_P(Loaders, LoadEveryImage,
                         ::testing::Combine(::testing::Values(Loader::StringToObject, Loader::FileToObject,
                                                              Loader::StringToPicture),
                                            ::testing::ValuesIn(kImages)),
                         [](const ::testing::TestParamInfo<LoadEveryImage::ParamType>& param) {
                           return std::string(LoaderName(std::get<0>(param.param))) + "_" +
                                  std::get<1>(param.param).name;
                         });

TEST_F(LoadTest, APaletteWithTransparencyComesWithAMask) {
  pngtest::EncodeOptions options;
  options.width = 3;
  options.colorType = 3;
  options.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  // Two entries for three colours: PNG treats palette entries beyond the list as opaque, so blue
  // gets 255.
  options.paletteAlpha = {0, 128};
  std::string png = pngtest::EncodePNG(options, {{2, 1, 0}});
  ASSERT_FALSE(png.empty());
  Loaded loaded = Load(Loader::StringToObject, png);
  ASSERT_TRUE(loaded.present);
  EXPECT_TRUE(loaded.hasMask);
  // The indices 2, 1, 0 give opaque blue, green at 128 and fully transparent red. The colours are
  // all 0 or 255, values a gamma correction leaves alone.
  EXPECT_EQ(FirstDifference({0, 0, 255, 255, 0, 255, 0, 128, 255, 0, 0, 0}, loaded.rgba, 3), "");
}

TEST_F(LoadTest, ShortMissingOrForeignDataGivesNil) {
  std::string png = EncodeRgba(Opaque(TestPattern(2, 2)), 2, 2, false);
  // Wider than a picture may be.
  std::string wide = EncodeRgba(Opaque(TestPattern(32768, 1)), 32768, 1, false);
  // In order: no data, the signature alone, another format, a cut 7 bytes after the end of IHDR (8
  // + 25 = 33) and so before any image data, and the image that is too wide.
  const std::string cases[] = {"", png.substr(0, 8), "GIF89a and then some", png.substr(0, 40), wide};
  for (const std::string& data : cases) {
    SCOPED_TRACE(data.size());
    EXPECT_EQ(LoadObject(data), nullptr);
    EXPECT_EQ(LoadPicture(data), nullptr);
    // Allowing damage makes no difference here, as there are no rows to save or the size itself is
    // refused.
    EXPECT_EQ(LoadPicture(data, 0.0f, true), nullptr);
  }
  // A nil string is a case of its own beside the empty one, and must give nil as well.
  EXPECT_EQ(host().CallGlobal<REALobject>(kStringToPNGPicture, REALstring(nullptr), 0.0f, false), nullptr);
  EXPECT_EQ(host().CallGlobal<REALpicture>(kStringToPicture, REALstring(nullptr), 0.0f, true), nullptr);
  EXPECT_EQ(OpenFile(Path("missing.png")), nullptr);
  // A folder in place of a file.
  EXPECT_EQ(OpenFile(Folder()), nullptr);
  ASSERT_TRUE(pngtest::WriteFile(Path("foreign.png"), "GIF89a and then some"));
  EXPECT_EQ(OpenFile(Path("foreign.png")), nullptr);
  // Nil is the whole answer: none of these calls may raise an exception in the host.
  EXPECT_TRUE(host().TakeExceptions().empty());
}

// libpng's 8-bit correction for a file gamma and a screen of 1.8.
uint8_t Corrected(uint8_t value, double fileGamma) {
  // For 128 and a file gamma of 1/2.2 the exponent is 2.2 / 1.8 = 1.22 and the result 110; with a
  // gamma of 1.0 it is 0.56 and the result 174. Adding 0.5 before floor rounds to the nearest
  // value.
  return static_cast<uint8_t>(std::floor(255.0 * std::pow(value / 255.0, 1.0 / (fileGamma * 1.8)) + 0.5));
}

TEST_F(LoadTest, GammaMinusOneKeepsTheSamplesAndZeroCorrectsForTheFileGamma) {
  const Rgba rgba = {0, 64, 128, 255, 192, 230, 255, 255};
  struct Case {
    const char* name;
    bool hasGamma;
    float gamma;
    double applied;  // file gamma the correction uses; 0: none
  };
  // The last case has a file gamma of 1/2.2 and asks for 1.0; the samples must follow the 1.0, so
  // they become lighter instead of darker.
  const Case cases[] = {
      {"file gamma, -1", true, -1.0f, 0},
      {"file gamma, 0", true, 0.0f, 1 / 2.2},
      {"no file gamma, 0", false, 0.0f, 0},
      {"file gamma, 1.0 overrides it", true, 1.0f, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pngtest::EncodeOptions options;
    options.hasGamma = c.hasGamma;
    options.fileGamma = 1 / 2.2;
    Loaded loaded = Load(Loader::StringToObject, EncodeRgba(rgba, 2, 1, false, options), c.gamma);
    ASSERT_TRUE(loaded.present);
    for (size_t i = 0; i < rgba.size(); ++i) {
      // Every fourth byte is alpha, which gamma does not touch.
      if (i % 4 == 3) continue;
      int expected = c.applied > 0 ? Corrected(rgba[i], c.applied) : rgba[i];
      // A difference of 1 is allowed for rounding inside the library.
      EXPECT_NEAR(loaded.rgba[i], expected, 1) << "sample " << i;
    }
    // A file gamma below 1/1.8 darkens: the sample 128 should land near 110, well under 123. This
    // shows the direction of the correction independently of Corrected.
    if (c.applied > 0 && c.applied < 1) {
      EXPECT_LT(loaded.rgba[2], 128 - 5);
    }
  }
}

// The image cut off in the middle of its image data, which is stored
// uncompressed in small IDAT chunks: the part before the cut is whole
// chunks also for a file source (libpng reads a chunk's bytes before it
// inflates them), and holds the upper rows.
std::string Truncated(const std::string& png) {
  std::vector<pngtest::Chunk> idat;
  for (const pngtest::Chunk& chunk : pngtest::Chunks(png)) {
    if (chunk.type == "IDAT") idat.push_back(chunk);
  }
  // With fewer chunks there would be too little whole data before the cut. The callers assert that
  // the result is not empty, so an encoder that ignores the chunk size is noticed.
  if (idat.size() < 4) return "";
  const pngtest::Chunk& cut = idat[idat.size() / 2];
  // Skips the chunk's 4-byte length and 4-byte type and keeps half of its data, so the file ends
  // inside a chunk whose header promises more.
  return png.substr(0, cut.offset + 8 + cut.length / 2);
}

// For 24 x 24 RGBA the raw rows are 24 * 97 = 2328 bytes, or about ten chunks of 256. The cut
// falls in the sixth, and the five whole chunks before it hold some 13 rows. Level 0 keeps this
// predictable; compressed data would tie the number of rows to the pattern.
std::string DamagedFixture(const Rgba& rgba, int width, int height, bool interlace) {
  pngtest::EncodeOptions options;
  options.interlace = interlace;
  options.idatSize = 256;
  options.compressionLevel = 0;
  return Truncated(EncodeRgba(rgba, width, height, true, options));
}

class DamagedImage : public LoadTest, public ::testing::WithParamInterface<Loader> {};

TEST_P(DamagedImage, IsNilUnlessAskedForAndThenItsUpperPart) {
  const int w = 24, h = 24;
  Rgba rgba = TestPattern(w, h, 9);
  std::string cut = DamagedFixture(rgba, w, h, false);
  ASSERT_FALSE(cut.empty());

  // Without permission the same bytes must give nil, however many rows could be decoded.
  EXPECT_FALSE(Load(GetParam(), cut, 0.0f, false).present);

  Loaded loaded = Load(GetParam(), cut, 0.0f, true);
  ASSERT_TRUE(loaded.present);
  EXPECT_TRUE(loaded.hasMask);
  // ASSERT, because the slices below are computed from this size and would run past a smaller
  // result.
  ASSERT_EQ(loaded.width, w);
  ASSERT_EQ(loaded.height, h);
  // The rows before the cut decode exactly; the last one lies past it.
  const size_t upper = static_cast<size_t>(w) * 4 * (h / 4);
  EXPECT_EQ(FirstDifference(Rgba(rgba.begin(), rgba.begin() + upper),
                            Rgba(loaded.rgba.begin(), loaded.rgba.begin() + upper), w),
            "");
  // The last row starts at 24 * 4 * 23 = 2208 of 2304 bytes. It has to differ from the source: if
  // it matched, the fixture would not be cut and the checks above would show nothing about damage.
  const size_t last = static_cast<size_t>(w) * 4 * (h - 1);
  EXPECT_NE(FirstDifference(Rgba(rgba.begin() + last, rgba.end()),
                            Rgba(loaded.rgba.begin() + last, loaded.rgba.end()), w),
            "");
  EXPECT_TRUE(host().TakeExceptions().empty());
}

// The later Adam7 passes fill in pixels over the whole height, so a cut leaves gaps everywhere and
// no finished upper part that could be returned.
TEST_P(DamagedImage, InterlacedIsNilEitherWay) {
  const int w = 24, h = 24;
  std::string cut = DamagedFixture(TestPattern(w, h), w, h, true);
  ASSERT_FALSE(cut.empty());
  EXPECT_FALSE(Load(GetParam(), cut, 0.0f, false).present);
  EXPECT_FALSE(Load(GetParam(), cut, 0.0f, true).present);
}

INSTANTIATE_TEST_SUITE_P(Loaders, DamagedImage,
                         ::testing::Values(Loader::StringToObject, Loader::FileToObject,
                                           Loader::StringToPicture),
                         [](const ::testing::TestParamInfo<Loader>& param) {
                           return std::string(LoaderName(param.param));
                         });

// PNGStringToPictureZUX decodes into its picture and that picture's own
// mask; the result must be, byte for byte, the picture that combining the
// object's Pict and Mask gives, on every kind of picture and for the
// images whose mask rows are not all decoded.
struct PictureKindCase {
  const char* name;
  standin::HostKind kind;
  standin::DesktopPictures desktop;
  bool hasAlpha;
};

// Each entry sets the kind of host and whether its new pictures have alpha, two things that change
// how pixels and mask are laid out in a picture.
const PictureKindCase kPictureKinds[] = {
    // The platform's own: cairo on Linux, Direct2D on Windows.
    {"Desktop", standin::HostKind::Desktop, standin::kPlatformDesktopPictures, false},
    {"DesktopWithAlpha", standin::HostKind::Desktop, standin::kPlatformDesktopPictures, true},
    {"GdImage", standin::HostKind::Console, standin::kPlatformDesktopPictures, false},
    {"GdImageWithAlpha", standin::HostKind::Web, standin::kPlatformDesktopPictures, true},
};

class CombinedOnEveryKind : public LoadTest, public ::testing::WithParamInterface<PictureKindCase> {
 protected:
  // Sets up the fixture's host from the test parameter, so the whole test runs against that kind
  // of picture.
  standin::HostOptions HostOptions() override {
    standin::HostOptions options;
    options.kind = GetParam().kind;
    options.desktopPictures = GetParam().desktop;
    options.newPictureHasAlpha = GetParam().hasAlpha;
    return options;
  }

  // Every byte the host shows of the picture: size, resolution, and each
  // pixel's colours and fourth byte.
  std::vector<int> Shown(REALpicture picture) {
    // Flattens everything into one vector, so that a single comparison covers it: a 24 x 24
    // picture gives 4 + 24 * 24 * 4 = 2308 values. The size comes first, so pictures of different
    // shape also differ there.
    std::vector<int> out = {host().Width(picture), host().Height(picture),
                            static_cast<int>(host().HorizontalResolution(picture)),
                            static_cast<int>(host().VerticalResolution(picture))};
    for (int y = 0; y < host().Height(picture); ++y) {
      for (int x = 0; x < host().Width(picture); ++x) {
        standin::Pixel p = host().GetPixel(picture, x, y);
        // The fourth byte is compared although it is not a colour, since the two pictures must
        // agree in memory and not just on screen.
        out.insert(out.end(), {p.red, p.green, p.blue, host().FourthByte(picture, x, y)});
      }
    }
    return out;
  }
};

TEST_P(CombinedOnEveryKind, IsTheObjectsPictAndMaskCombined) {
  const int w = 24, h = 24;
  const Rgba rgba = TestPattern(w, h, 7);
  pngtest::EncodeOptions interlaced;
  interlaced.interlace = true;
  const std::string rgbaPNG = EncodeRgba(rgba, w, h, true);
  // 300 by 150 dpi.
  const std::string phys = pngtest::MakeChunk("pHYs", std::string("\0\0\x2e\x23\0\0\x17\x12\1", 9));
  // The signature and the 25-byte IHDR. The pHYs chunk goes in here because it has to stand before
  // the image data. Its two resolutions are unequal, so swapped axes would show.
  const size_t ihdrEnd = 8 + 25;
  struct Case {
    const char* name;
    std::string png;
    bool allowDamaged;
  };
  const Case cases[] = {
      {"rgba", rgbaPNG, false},
      {"rgba interlaced", EncodeRgba(rgba, w, h, true, interlaced), false},
      {"rgb", EncodeRgba(Opaque(rgba), w, h, false), false},
      {"rgba with pHYs", rgbaPNG.substr(0, ihdrEnd) + phys + rgbaPNG.substr(ihdrEnd), false},
      // Its mask's lower rows are the undecoded ones.
      {"damaged rgba", DamagedFixture(rgba, w, h, false), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.png.empty());
    // Both loaders get the same bytes, gamma and permission, so a difference can come just from
    // the way the picture and mask are put together.
    REALobject object = LoadObject(c.png, 0.0f, c.allowDamaged);
    ASSERT_NE(object, nullptr);
    REALpicture expected = host().Adopt(host().Call<REALpicture>(object, kCombine));
    REALpicture picture = LoadPicture(c.png, 0.0f, c.allowDamaged);
    ASSERT_NE(expected, nullptr);
    ASSERT_NE(picture, nullptr);
    // Compares against the combined object and not the source pixels, which also covers the rows
    // that were not decoded.
    EXPECT_EQ(Shown(picture), Shown(expected));
    REALpicture expectedMask = host().MaskOf(expected);
    REALpicture mask = host().MaskOf(picture);
    // Both pictures have a mask or neither has; the RGB case is the one without. This must hold
    // before the masks are compared.
    ASSERT_EQ(mask != nullptr, expectedMask != nullptr);
    if (mask) {
      EXPECT_EQ(Shown(mask), Shown(expectedMask));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, CombinedOnEveryKind, ::testing::ValuesIn(kPictureKinds),
                         [](const ::testing::TestParamInfo<PictureKindCase>& param) {
                           return std::string(param.param.name);
                         });

TEST_F(LoadTest, CombinePictureWithMaskOnAnEmptyObjectIsNil) {
  // Made by the host and not by a loader, so its fields hold no pictures; combining must cope with
  // that and leave them empty.
  REALobject empty = host().Adopt(host().NewObject("PNGPictureZUX"));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(host().Call<REALpicture>(empty, kCombine), nullptr);
  EXPECT_EQ(host().GetObject(empty, "Pict"), nullptr);
  EXPECT_EQ(host().GetInteger(empty, "Width"), 0);
}

TEST_F(LoadTest, CombinePictureWithMaskGivesOnePictureAndLeavesTheObjectAlone) {
  const int w = 5, h = 4;
  Rgba rgba = TestPattern(w, h, 3);
  REALobject object = LoadObject(EncodeRgba(rgba, w, h, true), -1.0f);
  ASSERT_NE(object, nullptr);
  // Kept to compare identity later: combining must build a new picture and not replace or reuse
  // the object's own two.
  REALpicture pict = host().GetObject(object, "Pict");
  REALpicture mask = host().GetObject(object, "Mask");

  REALpicture combined = host().Adopt(host().Call<REALpicture>(object, kCombine));
  ASSERT_NE(combined, nullptr);
  EXPECT_EQ(FirstDifference(rgba, ReadRgba(host(), combined, host().MaskOf(combined)), w), "");
  EXPECT_EQ(host().GetObject(object, "Pict"), pict);
  EXPECT_EQ(host().GetObject(object, "Mask"), mask);
  // The same pointers could still hold changed pixels, so the contents are compared too.
  EXPECT_EQ(FirstDifference(rgba, ReadRgba(host(), pict, mask), w), "");
}

// Every host allocation the loader makes may fail: the result is nil or the
// complete picture, and nothing is left behind (the fixture checks).
TEST_F(LoadTest, AFailedHostAllocationGivesNilAndLeaksNothing) {
  const int w = 6, h = 3;
  Rgba rgba = TestPattern(w, h, 1);
  std::string png = EncodeRgba(rgba, w, h, true);
  // Allocated before any failure is armed, so that the input itself is not what fails.
  REALstring data = Bytes(png);
  for (int n = 1; n < 50; ++n) {
    SCOPED_TRACE(n);
    // One armed failure spans both calls: small n hit the picture loader, larger ones the object
    // loader. If the two needed 9 allocations together, rounds 1 to 9 would each fail one, and
    // round 10 would see 9 < 10 and finish.
    host().FailAllocationAt(n);
    REALpicture picture = host().CallGlobal<REALpicture>(kStringToPicture, data, -1.0f, false);
    REALobject object = host().CallGlobal<REALobject>(kStringToPNGPicture, data, -1.0f, false);
    // Fewer than n allocations means the failure was not reached. The count is read before the
    // next line disarms it, so that the checks below do not add to it.
    bool done = host().AllocationCount() < n;
    host().FailAllocationAt(0);
    if (picture) {
      EXPECT_EQ(FirstDifference(rgba, ReadRgba(host(), picture, host().MaskOf(picture)), w), "");
      // These results are not adopted as elsewhere but released in each round, or they would pile
      // up over the loop.
      host().Release(picture);
    }
    if (object) {
      // An object without its picture would be a half-finished result; the loader must give nil
      // instead.
      EXPECT_NE(host().GetObject(object, "Pict"), nullptr);
      host().Release(object);
    }
    if (done) {
      // The undisturbed round must deliver both, which shows that the nils before it came from the
      // failures.
      EXPECT_TRUE(picture && object);
      break;
    }
  }
  // Drops the exceptions that failed allocations may have raised; this test does not forbid them.
  host().TakeExceptions();
}

TEST_F(LoadTest, PNGPictureZUXDeclaresItsFieldsAtTheirOffsets) {
  const standin::ClassInfo* cls = host().FindClass("PNGPictureZUX");
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->flags, kFlagConsole);
  EXPECT_EQ(cls->constructor, nullptr);
  EXPECT_NE(cls->destructor, nullptr);
  // The host reads properties by offset into the instance data, so that block must be at least as
  // large as the struct.
  EXPECT_GE(cls->dataSize, static_cast<RBInteger>(sizeof(PNGPictureData)));
  struct Expected {
    const char* name;
    const char* type;
    size_t offset;
  };
  // Compared by index, so the order of declaration counts as well as the names.
  const Expected properties[] = {
      {"Width", "Integer", offsetof(PNGPictureData, Width)},
      {"Height", "Integer", offsetof(PNGPictureData, Height)},
      {"Mask", "Picture", offsetof(PNGPictureData, Mask)},
      {"Pict", "Picture", offsetof(PNGPictureData, Pict)},
  };
  ASSERT_EQ(cls->properties.size(), std::size(properties));
  for (size_t i = 0; i < std::size(properties); ++i) {
    const standin::PropertyInfo& p = cls->properties[i];
    EXPECT_EQ(p.name, properties[i].name);
    EXPECT_EQ(p.type, properties[i].type);
    EXPECT_EQ(p.flags, kFlagRuntimeOnly | kFlagConsole) << p.name;
    EXPECT_EQ(p.getter, kStandardAccess);
    EXPECT_EQ(p.param, static_cast<RBInteger>(properties[i].offset)) << p.name;
  }
  // Pins the layout with fixed numbers, because the table above takes its offsets from the same
  // struct and would follow any reordering. Mask comes first, and Width follows two pointers, at
  // 16 in a 64-bit build.
  EXPECT_EQ(properties[2].offset, 0u);
  EXPECT_EQ(properties[0].offset, 2 * sizeof(void*));
  ASSERT_EQ(cls->methods.size(), 1u);
  EXPECT_EQ(cls->methods[0].declaration, kCombine.declaration);
  EXPECT_EQ(cls->methods[0].flags, kFlagConsole);
  ASSERT_EQ(cls->constants.size(), 1u);
  EXPECT_EQ(cls->constants[0].declaration, pngzux::picture::constant::kDefaultGamma.declaration);
  ASSERT_EQ(cls->sharedMethods.size(), 1u);
  EXPECT_EQ(cls->sharedMethods[0].declaration, pngzux::kPNGLibVersion.declaration);
  REALstring version = host().Adopt(host().CallShared<REALstring>("PNGPictureZUX", pngzux::kPNGLibVersion));
  // The version text must contain that of the png.h this test was built with, so a plugin linked
  // to another libpng fails here.
  EXPECT_NE(host().Bytes(version).find(PNG_LIBPNG_VER_STRING), std::string::npos);
}

// A loaded object keeps its pictures until the host drops it; setting Pict
// through the host releases the one it replaces (the fixture checks).
TEST_F(LoadTest, TheObjectOwnsOneReferenceOnEachPicture) {
  REALobject object = LoadObject(EncodeRgba(TestPattern(3, 3), 3, 3, true));
  ASSERT_NE(object, nullptr);
  REALpicture mask = host().GetObject(object, "Mask");
  ASSERT_NE(mask, nullptr);
  // One reference, held by the object: GetObject lends the picture without adding its own, so the
  // test has nothing to release.
  EXPECT_EQ(host().RefCount(mask), 1);
  // Assigning nil drops the object's reference on Pict, and the object must not release it a
  // second time when it goes away.
  host().SetObject(object, "Pict", nullptr);
  EXPECT_EQ(host().GetObject(object, "Pict"), nullptr);
}

}  // namespace
}  // namespace oneshot
