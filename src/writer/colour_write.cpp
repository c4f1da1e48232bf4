// The colour chunks: gAMA, sRGB, iCCP and bKGD.
#include <png.h>

#include <cstring>
#include <initializer_list>

#include "host/checked_size.h"
#include "host/entry_points.h"
#include "host/messages.h"
#include "host/services.h"
#include "png/hdr_chunks.h"
#include "png/protected_call.h"
#include "writer/writer.h"

namespace {

// Maps 0 to 255 onto the whole range of the depth, rounding to the nearest step: 255 becomes 65535
// at 16 bits, 128 becomes 8 at 4 bits, and at 1 bit 127 gives 0 and 128 gives 1.
uint16_t ScaleTo(uint8_t value, int depth) {
  if (depth == 16) return static_cast<uint16_t>(value * 257);
  if (depth >= 8) return value;
  const unsigned maximum = (1u << depth) - 1;
  return static_cast<uint16_t>((value * maximum + 127) / 255);
}

// A palette as libpng holds it (PLTE) or as the record's tables do.
struct PaletteView {
  // When entries is set it is the one searched and colors is ignored; count bounds whichever is
  // used.
  const png_color* entries;
  const RBColor* colors;
  int32_t count;
};

PaletteView RecordPalette(const PNGWriter& w) {
  // At most 256 entries, so that an index found in them fits the png_byte of bKGD.
  int32_t count = w.PaletteCount < 0 ? 0 : w.PaletteCount > 256 ? 256 : w.PaletteCount;
  return PaletteView{nullptr, w.Palette, count};
}

// bKGD of colour for the header in info: the colour in the header's type
// and bit depth, or its first index in palette; false when it has none.
bool BackgroundFor(png_const_structrp png, png_const_inforp info, const PaletteView& palette, RBColor color,
                   png_color_16* background) {
  const int type = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  const uint8_t red = RedOf(color);
  const uint8_t green = GreenOf(color);
  const uint8_t blue = BlueOf(color);
  // The fields that the image's colour type does not use stay zero.
  memset(background, 0, sizeof *background);
  if (type == PNG_COLOR_TYPE_PALETTE) {
    int32_t index = 0;
    for (; index < palette.count; ++index) {
      const bool same = palette.entries
                            ? palette.entries[index].red == red && palette.entries[index].green == green &&
                                  palette.entries[index].blue == blue
                            : ColorBits(palette.colors[index]) == ColorBits(color);
      if (same) break;
    }
    // An empty palette ends here too, as index and count are both 0.
    if (index >= palette.count) return false;
    background->index = static_cast<png_byte>(index);
  } else if ((type & PNG_COLOR_MASK_COLOR) == 0) {
    // A grey image takes the colour's luminance (a grey colour itself).
    const uint8_t grey = static_cast<uint8_t>((red * 299u + green * 587u + blue * 114u + 500u) / 1000u);
    // Pure red has the grey 76, (255 * 299 + 500) / 1000, which is stored as 19532 at 16 bits and
    // as 0 at 1 bit.
    background->gray = ScaleTo(grey, depth);
  } else {
    background->red = ScaleTo(red, depth);
    background->green = ScaleTo(green, depth);
    background->blue = ScaleTo(blue, depth);
  }
  return true;
}

// Name and profile are held by the caller's frame, outside the recovery point.
bool SetICCProfileBytes(PNGWriter& w, const char* name, RBInteger compressionType,
                        const unsigned char* profile, int32_t count) {
  // png_error does not return but jumps to the recovery point, so this lambda holds only plain
  // values and pointers, nothing whose destructor the jump would skip.
  return Protected(w, [&r = w, name, compressionType, profile, count] {
    if (InfoFixed(r)) png_error(Png(r), msg::kICCProfileFixed);
    // Without profile bytes the call succeeds and changes nothing; a profile set earlier stays.
    if (profile && count > 0) {
      png_set_iCCP(Png(r), Info(r), name, ClampToInt(compressionType), profile,
                   static_cast<png_uint_32>(count));
    }
    return true;
  });
}

}  // namespace

bool SetGamma(PNGWriter& w, double gamma) {
  return Protected(w, [&r = w, gamma] {
    if (InfoFixed(r)) png_error(Png(r), msg::kGammaFixed);
    // The argument is the display exponent; the file gamma is its
    // reciprocal. 0 stands for a display of 1.8; negative or NaN: no gAMA.
    if (gamma > 0) {
      // A display exponent of 2.2 is stored as about 0.4545.
      png_set_gAMA(Png(r), Info(r), 1.0 / gamma);
    } else if (gamma == 0) {
      // NaN fails both comparisons, as a negative value does, so the call returns true and leaves
      // any gamma set earlier as it is.
      png_set_gAMA(Png(r), Info(r), 1.0 / 1.8);
    }
    return true;
  });
}

bool SetsRGB(PNGWriter& w, RBInteger intent) {
  return Protected(w, [&r = w, intent] {
    if (InfoFixed(r)) png_error(Png(r), msg::kSRGBFixed);
    png_set_sRGB(Png(r), Info(r), ClampToInt(intent));
    return true;
  });
}

// Owns the converted name and the profile's bytes while SetICCProfileBytes runs. A libpng error
// ends inside that call, so control comes back here and both are released on success and on
// failure.
bool SetICCProfile(PNGWriter& w, REALstring name, RBInteger compressionType, REALstring profile) {
  if (!Callable(w)) return false;
  rbText text(name);
  REALGetStringContents contents;
  if (profile) contents.Take(profile);
  bool result = SetICCProfileBytes(w, text.GetUTF8(), compressionType, contents.Bytes(), contents.Count());
  contents.Release();
  return result;
}

// Needs the header first and, for a palette image, a record palette that contains the colour. The
// colour itself is remembered beside the converted chunk, because SettleBackground converts it
// again.
bool SetBackground(PNGWriter& w, RBColor color) {
  return Protected(w, [&r = w, color] {
    png_structp png = Png(r);
    png_infop info = Info(r);
    if (InfoFixed(r)) png_error(png, msg::kBackgroundFixed);
    // A width of 0 means that no header is set yet, so there is no colour type or depth to convert
    // the colour for.
    if (png_get_image_width(png, info) == 0) png_error(png, msg::kBackgroundBeforeHeader);
    png_color_16 background;
    if (!BackgroundFor(png, info, RecordPalette(r), color, &background))
      png_error(png, msg::kBackgroundNotInPalette);
    png_set_bKGD(png, info, &background);
    // Reached only when the colour could be converted: a refused colour leaves the earlier
    // background in force.
    r.BackgroundSet = true;
    r.BackgroundColor = color;
    return true;
  });
}

// Converts the remembered colour again for the header and palette that info holds now, since
// either may differ from what SetBackground saw. If white was entry 3 then and is entry 0 now, the
// index becomes 0. It has no Protected of its own, so a libpng error here goes to the caller's
// recovery point.
void SettleBackground(PNGWriter& w) {
  if (!w.BackgroundSet) return;
  png_structp png = Png(w);
  png_infop info = Info(w);
  PaletteView palette{nullptr, nullptr, 0};
  png_colorp entries = nullptr;
  int count = 0;
  // Searches libpng's PLTE, not the record's table. Without a PLTE the view stays empty, and a
  // palette image loses its background below.
  if (png_get_PLTE(png, info, &entries, &count)) palette = PaletteView{entries, nullptr, count};
  png_color_16 background;
  if (BackgroundFor(png, info, palette, w.BackgroundColor, &background)) {
    png_set_bKGD(png, info, &background);
  } else {
    // Otherwise the bKGD that SetBackground stored for the earlier header or palette would still
    // be written.
    png_set_invalid(png, info, PNG_INFO_bKGD);
    png_warning(png, msg::kBackgroundDropped);
  }
}

namespace {

// Keeps the data for WriteInfo.
void HoldHdrChunk(PNGWriter& w, HdrChunk chunk, const uint8_t* data, size_t size) {
  w.HdrSet[unsigned(chunk)] = true;
  // Each setter passes exactly the size that kHdrBytes lists for its chunk, which is what
  // SettleHdrChunks reads back. Setting a chunk again overwrites the earlier bytes.
  memcpy(w.HdrData[unsigned(chunk)], data, size);
}

// Indexed by HdrChunk, so the order here must match the enumerators'.
constexpr size_t kHdrBytes[] = {kCICPBytes, kMDCVBytes, kCLLIBytes};

}  // namespace

bool SetCICP(PNGWriter& w, RBInteger primaries, RBInteger transfer, RBInteger matrix, bool fullRange) {
  return Protected(w, [&r = w, primaries, transfer, matrix, fullRange] {
    png_structp png = Png(r);
    if (InfoFixed(r)) png_error(png, msg::kHdrFixed);
    for (RBInteger value : {primaries, transfer, matrix}) {
      // Tested before the narrowing below, where 256 would turn into 0.
      if (value < 0 || value > 255) png_error(png, msg::kCICPCodePoint);
    }
    const CodingIndependentCodePoints fields{uint8_t(primaries), uint8_t(transfer), uint8_t(matrix),
                                             uint8_t(fullRange ? 1 : 0)};
    if (const char* why = CheckCICP(fields)) png_error(png, why);
    uint8_t data[kCICPBytes];
    SerializeCICP(fields, data);
    HoldHdrChunk(r, HdrChunk::kCICP, data, sizeof data);
    return true;
  });
}

bool SetMasteringDisplay(PNGWriter& w, double redX, double redY, double greenX, double greenY, double blueX,
                         double blueY, double whiteX, double whiteY, double maxLuminance,
                         double minLuminance) {
  const double chromaticities[8] = {redX, redY, greenX, greenY, blueX, blueY, whiteX, whiteY};
  // The lambda captures this pointer and not the eight values; the array lives in this frame,
  // which outlasts the protected call.
  const double* given = chromaticities;
  return Protected(w, [&r = w, given, maxLuminance, minLuminance] {
    png_structp png = Png(r);
    if (InfoFixed(r)) png_error(png, msg::kHdrFixed);
    uint16_t units[8];
    for (int i = 0; i < 8; ++i) {
      if (!ChromaticityUnits(given[i], &units[i])) png_error(png, msg::kMDCVChromaticity);
    }
    // The two zeros are the luminances, filled in just below.
    MasteringDisplayColourVolume fields{units[0], units[1], units[2], units[3], units[4],
                                        units[5], units[6], units[7], 0,        0};
    if (!LuminanceUnits(maxLuminance, &fields.maxLuminance) ||
        !LuminanceUnits(minLuminance, &fields.minLuminance))
      png_error(png, msg::kMDCVLuminance);
    // Checks the fields together once each has been converted. Nothing is held before this passes,
    // so a refused call keeps the values of an earlier one.
    if (const char* why = CheckMDCV(fields)) png_error(png, why);
    uint8_t data[kMDCVBytes];
    SerializeMDCV(fields, data);
    HoldHdrChunk(r, HdrChunk::kMDCV, data, sizeof data);
    return true;
  });
}

// Follows the same order as the other two HDR setters: convert, check, serialize, and only then
// hold the bytes.
bool SetContentLightLevel(PNGWriter& w, double maxCLL, double maxFALL) {
  return Protected(w, [&r = w, maxCLL, maxFALL] {
    png_structp png = Png(r);
    if (InfoFixed(r)) png_error(png, msg::kHdrFixed);
    ContentLightLevel fields{};
    if (!LuminanceUnits(maxCLL, &fields.maxContentLightLevel) ||
        !LuminanceUnits(maxFALL, &fields.maxFrameAverageLightLevel))
      png_error(png, msg::kCLLILevel);
    if (const char* why = CheckCLLI(fields)) png_error(png, why);
    uint8_t data[kCLLIBytes];
    SerializeCLLI(fields, data);
    HoldHdrChunk(r, HdrChunk::kCLLI, data, sizeof data);
    return true;
  });
}

// Hands the held chunks to libpng as unknown chunks. png_set_unknown_chunks adds to the list in
// info, so a second run on the same info would list each chunk twice.
void SettleHdrChunks(PNGWriter& w) {
  png_structp png = Png(w);
  for (HdrChunk chunk : {HdrChunk::kCICP, HdrChunk::kMDCV, HdrChunk::kCLLI}) {
    if (!w.HdrSet[unsigned(chunk)]) continue;
    png_unknown_chunk unknown{};
    // Five bytes: the four letters of the name and the terminating null.
    memcpy(unknown.name, HdrChunkName(chunk), 5);
    unknown.data = w.HdrData[unsigned(chunk)];
    unknown.size = kHdrBytes[unsigned(chunk)];
    // Places the chunk after IHDR and before PLTE.
    unknown.location = PNG_HAVE_IHDR;
    // Not safe to copy: libpng writes them only when told to keep them.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, unknown.name, 1);
    png_set_unknown_chunks(png, Info(w), &unknown, 1);
  }
}
