// The colour chunks as read: the file's own sRGB, the ICC profile, the file
// gamma and the background. Pure queries of libpng's info state: they set
// no recovery point, so an event handler may call them while an operation
// runs.
#include <png.h>

#include <cstring>
#include <initializer_list>

#include "host/entry_points.h"
#include "host/services.h"
#include "png/hdr_chunks.h"
#include "png/protected_call.h"
#include "reader/reader.h"

namespace {

void ReplaceString(REALstring* variable, REALstring value) {
  if (!variable) {
    REALUnlockString(value);
    return;
  }
  REALUnlockString(*variable);
  *variable = value;
}

uint8_t ScaleSample(png_uint_16 value, int depth) {
  if (depth == 16) return static_cast<uint8_t>(value >> 8);  // as the rows strip them
  if (depth >= 8) return static_cast<uint8_t>(value);
  const unsigned maximum = (1u << depth) - 1;
  return static_cast<uint8_t>((value & maximum) * 255u / maximum);
}

}  // namespace

// Only the file's own sRGB chunk: libpng reports a known sRGB ICC profile
// as sRGB too, and a program copying metadata would then write both.
bool ReadsRGBTag(PNGReader& r, RBInteger* intent) {
  if (intent) *intent = 0;
  if (!r.Core.Png || !r.Core.Info || !r.sRGBFromChunk) return false;
  int found = 0;
  if (!png_get_sRGB(Png(r), Info(r), &found)) return false;
  if (intent) *intent = found;
  return true;
}

bool ReadICCProfile(PNGReader& r, REALstring* name, RBInteger* compression, REALstring* profile) {
  ReplaceString(name, nullptr);
  ReplaceString(profile, nullptr);
  if (compression) *compression = 0;
  if (!r.Core.Png || !r.Core.Info) return false;
  png_charp profileName = nullptr;
  int method = 0;
  png_bytep bytes = nullptr;
  png_uint_32 length = 0;
  if (!png_get_iCCP(Png(r), Info(r), &profileName, &method, &bytes, &length)) return false;
  ReplaceString(profile, REALBuildUnicodeString(bytes, length, kEncodingNone));
  ReplaceString(name, profileName
                          ? REALBuildUnicodeString(profileName, static_cast<int64_t>(strlen(profileName)),
                                                   kEncodingASCII)
                          : nullptr);
  if (compression) *compression = method;
  return true;
}

double FileGamma(PNGReader& r) {
  double gamma = 0;
  if (!HasInfo(r) || !png_get_gAMA(Png(r), Info(r), &gamma)) return 0;
  return gamma;
}

// bKGD holds a palette index, a grey level or an RGB triple in the file's
// own bit depth; the colour is what the 8-bit rows would show for it.
bool ReadBackground(PNGReader& r, RBColor* color) {
  if (color) *color = 0;
  if (!HasInfo(r) || !HeaderRead(r)) return false;
  png_structp png = Png(r);
  png_infop info = Info(r);
  png_color_16p background = nullptr;
  if (!png_get_bKGD(png, info, &background) || !background) return false;
  const int depth = r.FileBitDepth;
  RBColor found;
  switch (r.FileColorType) {
    case PNG_COLOR_TYPE_PALETTE: {
      png_colorp palette = nullptr;
      int entries = 0;
      if (!png_get_PLTE(png, info, &palette, &entries) || background->index >= entries) return false;
      const png_color& c = palette[background->index];
      found = HostColor(c.red, c.green, c.blue);
      break;
    }
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_GRAY_ALPHA: {
      uint8_t grey = ScaleSample(background->gray, depth);
      found = HostColor(grey, grey, grey);
      break;
    }
    default:
      found = HostColor(ScaleSample(background->red, depth), ScaleSample(background->green, depth),
                        ScaleSample(background->blue, depth));
  }
  if (color) *color = found;
  return true;
}

namespace {

// The first chunk of this kind that stands where it may, or null; the
// misplaced and the second of a kind do not count.
const png_unknown_chunk* FindHdrChunk(PNGReader& r, HdrChunk kind) {
  if (!HasInfo(r) || !HeaderRead(r)) return nullptr;
  png_unknown_chunkp chunks = nullptr;
  const int count = png_get_unknown_chunks(Png(r), Info(r), &chunks);
  HdrChunksSeen seen{};
  for (int i = 0; i < count; ++i) {
    for (HdrChunk chunk : {HdrChunk::kCICP, HdrChunk::kMDCV, HdrChunk::kCLLI}) {
      if (memcmp(chunks[i].name, HdrChunkName(chunk), 4) != 0) continue;
      const bool afterPalette = (chunks[i].location & PNG_HAVE_PLTE) != 0;
      const bool afterImageData = (chunks[i].location & PNG_AFTER_IDAT) != 0;
      if (!CheckHdrChunkPlace(chunk, seen, afterPalette, afterImageData) && chunk == kind) return &chunks[i];
    }
  }
  return nullptr;
}

}  // namespace

bool ReadCICP(PNGReader& r, RBInteger* primaries, RBInteger* transfer, RBInteger* matrix, bool* fullRange) {
  const png_unknown_chunk* chunk = FindHdrChunk(r, HdrChunk::kCICP);
  CodingIndependentCodePoints fields;
  if (!chunk || ParseCICP(chunk->data, chunk->size, &fields)) return false;
  *primaries = fields.colourPrimaries;
  *transfer = fields.transferFunction;
  *matrix = fields.matrixCoefficients;
  *fullRange = fields.videoFullRange != 0;
  return true;
}

bool ReadMasteringDisplay(PNGReader& r, double* redX, double* redY, double* greenX, double* greenY,
                          double* blueX, double* blueY, double* whiteX, double* whiteY, double* maxLuminance,
                          double* minLuminance) {
  const png_unknown_chunk* chunk = FindHdrChunk(r, HdrChunk::kMDCV);
  MasteringDisplayColourVolume f;
  if (!chunk || ParseMDCV(chunk->data, chunk->size, &f)) return false;
  *redX = f.redX * kChromaticityUnit;
  *redY = f.redY * kChromaticityUnit;
  *greenX = f.greenX * kChromaticityUnit;
  *greenY = f.greenY * kChromaticityUnit;
  *blueX = f.blueX * kChromaticityUnit;
  *blueY = f.blueY * kChromaticityUnit;
  *whiteX = f.whiteX * kChromaticityUnit;
  *whiteY = f.whiteY * kChromaticityUnit;
  *maxLuminance = f.maxLuminance * kLuminanceUnit;
  *minLuminance = f.minLuminance * kLuminanceUnit;
  return true;
}

bool ReadContentLightLevel(PNGReader& r, double* maxCLL, double* maxFALL) {
  const png_unknown_chunk* chunk = FindHdrChunk(r, HdrChunk::kCLLI);
  ContentLightLevel f;
  if (!chunk || ParseCLLI(chunk->data, chunk->size, &f)) return false;
  *maxCLL = f.maxContentLightLevel * kLuminanceUnit;
  *maxFALL = f.maxFrameAverageLightLevel * kLuminanceUnit;
  return true;
}
