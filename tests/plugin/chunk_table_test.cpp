// What the readers do with each kind of chunk, chunk by chunk, as
// docs/API.md describes it: whether the one-call loaders use it, whether
// PNGReaderZUX reports it, and whether a chunk longer than MaxChunkBytes
// ends the call with Error or is passed over. Each case writes its own small
// PNG with the chunk before the image data.
#include <functional>
#include <sstream>

#include "icc_profile.h"
#include "png_chunks.h"
#include "reader_fixture.h"

using namespace readertest;

namespace {

std::string Be32(uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string Be16(uint16_t v) { return std::string{char(v >> 8), char(v)}; }

using Reported = std::function<bool(standin::Host&, REALobject)>;

struct ChunkCase {
  const char* name;
  std::string data;   // the chunk's data
  bool loadersUse;    // the one-call loader's picture differs from the plain image's
  Reported reported;  // the method that reports it, or none
  // Just longer than MaxChunkBytes: the Error that ends the call, or "" when
  // the call goes on.
  std::string pastLimit;
};

bool Call(standin::Host& t, REALobject r, const pngzux::Method<bool(REALobject, RBInteger*)>& m) {
  RBInteger value = 0;
  return t.Call<bool>(r, m, &value);
}

std::vector<ChunkCase> Cases() {
  const Reported gamma = [](standin::Host& t, REALobject r) { return t.Call<double>(r, kFileGamma) != 0; };
  const Reported srgb = [](standin::Host& t, REALobject r) { return Call(t, r, kReadsRGBTag); };
  const Reported profile = [](standin::Host& t, REALobject r) {
    REALstring name = nullptr, bytes = nullptr;
    RBInteger compression = 0;
    bool found = t.Call<bool>(r, kReadICCProfile, &name, &compression, &bytes);
    t.Release(name);
    t.Release(bytes);
    return found;
  };
  const Reported resolution = [](standin::Host& t, REALobject r) {
    RBInteger x = 0, y = 0, unit = 0;
    return t.Call<bool>(r, kReadResolution, &x, &y, &unit);
  };
  const Reported text = [](standin::Host& t, REALobject r) { return t.Call<RBInteger>(r, kTextCount) == 1; };
  const Reported exif = [](standin::Host& t, REALobject r) {
    REALstring s = t.Call<REALstring>(r, kReadExif);
    t.Release(s);
    return s != nullptr;
  };
  const Reported time = [](standin::Host& t, REALobject r) {
    REALstring s = t.Call<REALstring>(r, kReadTime);
    t.Release(s);
    return s != nullptr;
  };
  const Reported background = [](standin::Host& t, REALobject r) {
    RBColor c = 0;
    return t.Call<bool>(r, kReadBackground, &c);
  };
  const Reported cicp = [](standin::Host& t, REALobject r) {
    RBInteger primaries = 0, transfer = 0, matrix = 0;
    bool full = false;
    return t.Call<bool>(r, kReadCICP, &primaries, &transfer, &matrix, &full);
  };
  const Reported mdcv = [](standin::Host& t, REALobject r) {
    double v[10] = {};
    return t.Call<bool>(r, kReadMasteringDisplay, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7],
                        &v[8], &v[9]);
  };
  const Reported clli = [](standin::Host& t, REALobject r) {
    double cll = 0, fall = 0;
    return t.Call<bool>(r, kReadContentLightLevel, &cll, &fall);
  };
  const std::string nul(1, '\0');
  const auto Past = [](const char* name) { return std::string(name) + ": chunk data is too large"; };
  return {
      {"gAMA", Be32(50000), true, gamma, ""},
      {"sRGB", std::string(1, '\0'), true, srgb, ""},
      // A profile libpng takes for sRGB, so the loaders' gamma shows it.
      // Its 105 bytes leave too little to inflate the smallest profile into.
      {"iCCP", "icc" + nul + nul + pngtest::Deflated(pngtest::SrgbLookalikeIccProfile()), true, profile,
       "iCCP: past MaxMetadataBytes"},
      {"pHYs", Be32(3937) + Be32(3937) + std::string(1, '\1'), true, resolution, ""},
      {"tRNS", Be16(1) + Be16(2) + Be16(3), true, nullptr, ""},
      {"tEXt", "Comment" + nul + "a text", false, text, Past("tEXt")},
      {"zTXt", "Comment" + nul + nul + pngtest::Deflated("a compressed text"), false, text, Past("zTXt")},
      {"iTXt", "Title" + nul + nul + nul + "en" + nul + nul + "an international text", false, text,
       Past("iTXt")},
      {"eXIf", "MM" + nul + "*" + Be32(8) + Be16(0), false, exif, Past("eXIf")},
      {"tIME", Be16(2024) + "\x05\x06\x07\x08\x09", false, time, Past("tIME")},
      {"bKGD", Be16(10) + Be16(20) + Be16(30), false, background, Past("bKGD")},
      // libpng does not know these: kept whole as unknown chunks.
      {"cICP", "\x09\x10" + nul + "\x01", false, cicp, Past("cICP")},
      {"mDCV", std::string(16, '\x20') + Be32(10000000) + Be32(50), false, mdcv, Past("mDCV")},
      {"cLLI", Be32(10000000) + Be32(4000000), false, clli, Past("cLLI")},
      {"cHRM", std::string(32, '\x10'), false, nullptr, ""},
      {"sBIT", "\x08\x08\x08", false, nullptr, ""},
      {"oFFs", Be32(1) + Be32(2) + nul, false, nullptr, ""},
      {"sCAL",
       "\x01"
       "1.0" +
           nul + "1.0",
       false, nullptr, ""},
      {"sTER", nul, false, nullptr, ""},
      {"pCAL", "calibration" + nul + Be32(0) + Be32(1) + nul + nul + "unit", false, nullptr, ""},
      {"sPLT", "palette" + nul + "\x08" + std::string(6, '\x20'), false, nullptr, ""},
      {"prVt", "a private chunk", false, nullptr, ""},
  };
}

// The plain image with the chunk before its image data.
std::string WithChunk(const std::string& plain, const ChunkCase& c) {
  for (const pngtest::Chunk& chunk : pngtest::Chunks(plain)) {
    if (chunk.type == "IDAT") {
      return plain.substr(0, chunk.offset) + pngtest::MakeChunk(c.name, c.data) + plain.substr(chunk.offset);
    }
  }
  return plain;
}

class ChunkTableTest : public ReaderTest {
 protected:
  // What the one-call loader makes of a PNG: its pixels, its mask's and its
  // resolution, as text.
  std::string Loaded(const std::string& png) {
    REALstring data = host().NewString(png, kEncodingNone);
    REALpicture picture = host().CallGlobal<REALpicture>(pngzux::global::kStringToPicture, data, 0.0f, false);
    host().Release(data);
    std::ostringstream out;
    if (!picture) return "no picture";
    REALpicture mask = host().MaskOf(picture);
    for (int y = 0; y < host().Height(picture); ++y) {
      for (int x = 0; x < host().Width(picture); ++x) {
        standin::Pixel p = host().GetPixel(picture, x, y);
        out << int(p.red) << "," << int(p.green) << "," << int(p.blue);
        if (mask) out << "/" << int(host().GetPixel(mask, x, y).red);
        out << " ";
      }
    }
    out << "dpi " << host().HorizontalResolution(picture);
    host().Release(picture);
    return out.str();
  }
};

TEST_F(ChunkTableTest, EachChunkIsUsedReportedAndLimitedAsDocumented) {
  const std::string plain = MakePNG(Format(3, 2, 2, 16), [](uint32_t x, uint32_t y) {
    return std::vector<uint16_t>{uint16_t(x * 20000), uint16_t(y * 30000 + 1), 2};
  });
  const std::string unchanged = Loaded(plain);
  for (const ChunkCase& c : Cases()) {
    const std::string png = WithChunk(plain, c);
    EXPECT_EQ(Loaded(png) != unchanged, c.loadersUse) << c.name << ": the one-call loader";

    REALobject reader = Applied(png);
    EXPECT_TRUE(Messages(reader, "Error").empty()) << c.name;
    if (c.reported) {
      EXPECT_TRUE(c.reported(host(), reader)) << c.name << ": reported";
    }

    // Just past MaxChunkBytes (a one-byte chunk cannot be).
    if (c.data.size() < 2) continue;
    REALobject limited = NewReader();
    host().SetInteger(limited, "MaxChunkBytes", RBInteger(c.data.size() - 1));
    ASSERT_TRUE(OpenData(limited, png)) << c.name;
    const bool read = Apply(limited) && ReadPicture(limited);
    EXPECT_EQ(read, c.pastLimit.empty()) << c.name << ": past MaxChunkBytes";
    const std::vector<std::string> errors = Messages(limited, "Error");
    if (c.pastLimit.empty()) {
      EXPECT_TRUE(errors.empty()) << c.name << ": " << (errors.empty() ? "" : errors[0]);
    } else {
      EXPECT_EQ(errors, std::vector<std::string>{c.pastLimit}) << c.name;
    }
  }
}

}  // namespace
