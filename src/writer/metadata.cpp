#include <png.h>

#include <climits>
#include <cmath>

#include "host/entry_points.h"
#include "host/services.h"
#include "writer/recovery_point.h"

namespace {

constexpr int32_t kPaletteSize = 256;
constexpr double kInchesPerMetre = 39.37007874015748;
constexpr const char* kResolutionOutOfRange = "pHYs resolution out of range";
constexpr const char* kUnknownResolutionUnit = "Unknown resolution unit";
// PNG's four-byte unsigned integers stop at 2^31 - 1.
constexpr uint32_t kPNGUInt31Max = 0x7FFFFFFF;

int32_t EntriesInUse(RBInteger upperBound) {
  RBInteger n = upperBound + 1;
  if (n < 0) return 0;
  return n > kPaletteSize ? kPaletteSize : static_cast<int32_t>(n);
}

// Out-of-range integers keep their side of the range: libpng then refuses
// them as it refuses any other value it does not know.
int ClampToInt(RBInteger value) {
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

bool ToResolution(RBInteger value, png_uint_32* out) {
  if (value < 0 || static_cast<uint64_t>(value) > kPNGUInt31Max) return false;
  *out = static_cast<png_uint_32>(value);
  return true;
}

bool DotsPerInchToMetre(RBInteger dpi, png_uint_32* out) {
  double perMetre = std::trunc(static_cast<double>(dpi) * kInchesPerMetre + 0.5);
  if (!(perMetre >= 0.0 && perMetre <= static_cast<double>(kPNGUInt31Max))) return false;
  *out = static_cast<png_uint_32>(perMetre);
  return true;
}

}  // namespace

void FillPalette(PNGWriter& w, REALarrayColor colors) {
  w.PaletteSet = true;
  w.PaletteCount = EntriesInUse(RuntimeUBound(colors));
  for (int32_t i = 0; i < w.PaletteCount; i++) {
    RBColor color = 0;
    REALGetArrayValue(colors, i, &color);
    w.Palette[i] = color;
  }
}

bool SetPaletteData(PNGWriter& w, REALarrayColor colors) {
  if (!colors) {
    RaiseException("NilObjectException", "Colors array is nil");
    return false;
  }
  // The tables are the PLTE already written and what pictures are matched
  // against: indexes of another palette would be wrong in the file.
  if (InfoFixed(w)) return RefuseWithError(w, kPaletteFixed);
  FillPalette(w, colors);
  return true;
}

bool SetAlphaData(PNGWriter& w, REALarrayInteger alphas, REALarrayColor colors) {
  if (!colors) {
    RaiseException("NilObjectException", "Colors array is nil");
    return false;
  }
  if (!alphas) {
    RaiseException("NilObjectException", "Alphas array is nil");
    return false;
  }
  if (InfoFixed(w)) return RefuseWithError(w, kPaletteFixed);
  FillPalette(w, colors);
  w.AlphaCount = EntriesInUse(RuntimeUBound(alphas));
  for (int32_t i = 0; i < w.AlphaCount; i++) {
    RBInteger upper = RuntimeUBound(alphas);
    if (i > upper) {
      RaiseOutOfBoundsException(i, upper + 1);
      w.Alphas[i] = 0;
    } else {
      w.Alphas[i] = static_cast<uint8_t>(REALGetArrayValueInteger(alphas, i));
    }
  }
  w.AlphasSet = true;
  // Translucent entries go in front of the opaque ones, so a tRNS chunk of
  // the first entries covers them all. This exact exchange order decides
  // each colour's index; colour and alpha always move together.
  int32_t k = w.PaletteCount < w.AlphaCount ? w.PaletteCount : w.AlphaCount;
  for (int32_t i = 0; i + 1 < k; i++) {
    for (int32_t j = i + 1; j < k; j++) {
      if (w.Alphas[j] < w.Alphas[i]) {
        RBColor color = w.Palette[i];
        w.Palette[i] = w.Palette[j];
        w.Palette[j] = color;
        uint8_t alpha = w.Alphas[i];
        w.Alphas[i] = w.Alphas[j];
        w.Alphas[j] = alpha;
      }
    }
  }
  return true;
}

bool SetPalette(PNGWriter& w) {
  return Protected(w, [](PNGWriter& r) {
    if (InfoFixed(r)) png_error(Png(r), kPaletteFixed);
    png_color entries[kPaletteSize];
    int32_t count = r.PaletteCount < 0 ? 0 : r.PaletteCount > kPaletteSize ? kPaletteSize : r.PaletteCount;
    for (int32_t i = 0; i < count; i++) {
      entries[i].red = static_cast<png_byte>(r.Palette[i] >> 16);
      entries[i].green = static_cast<png_byte>(r.Palette[i] >> 8);
      entries[i].blue = static_cast<png_byte>(r.Palette[i]);
    }
    png_set_PLTE(Png(r), Info(r), entries, count);
    return true;
  });
}

bool SetAlphas(PNGWriter& w) {
  return Protected(w, [](PNGWriter& r) {
    if (InfoFixed(r)) png_error(Png(r), kTransparencyFixed);
    if (r.AlphaCount <= 0) return true;
    // Only entries that have a colour were ordered by SetAlphaData, and a
    // tRNS chunk longer than the palette is refused when it is written: the
    // alphas of missing colours are left out.
    int32_t k = r.AlphaCount < r.PaletteCount ? r.AlphaCount : r.PaletteCount;
    if (k > kPaletteSize) k = kPaletteSize;
    int32_t translucent = 0;
    for (int32_t i = 0; i < k; i++) {
      if (r.Alphas[i] != 255) translucent++;
    }
    if (translucent > 0) png_set_tRNS(Png(r), Info(r), r.Alphas, translucent, nullptr);
    return true;
  });
}

bool SetGamma(PNGWriter& w, double gamma) {
  return Protected(w, [gamma](PNGWriter& r) {
    if (InfoFixed(r)) png_error(Png(r), kGammaFixed);
    // The argument is the display exponent; the file gamma is its
    // reciprocal. 0 stands for a display of 1.8; negative or NaN: no gAMA.
    if (gamma > 0) {
      png_set_gAMA(Png(r), Info(r), 1.0 / gamma);
    } else if (gamma == 0) {
      png_set_gAMA(Png(r), Info(r), 1.0 / 1.8);
    }
    return true;
  });
}

bool SetsRGB(PNGWriter& w, RBInteger intent) {
  return Protected(w, [intent](PNGWriter& r) {
    if (InfoFixed(r)) png_error(Png(r), kSRGBFixed);
    png_set_sRGB(Png(r), Info(r), ClampToInt(intent));
    return true;
  });
}

namespace {

// Name and profile are held by the caller's frame, outside the recovery point.
bool SetICCProfileBytes(PNGWriter& w, const char* name, RBInteger compressionType,
                        const unsigned char* profile, int32_t count) {
  return Protected(w, [name, compressionType, profile, count](PNGWriter& r) {
    if (InfoFixed(r)) png_error(Png(r), kICCProfileFixed);
    if (profile && count > 0) {
      png_set_iCCP(Png(r), Info(r), name, ClampToInt(compressionType), profile,
                   static_cast<png_uint_32>(count));
    }
    return true;
  });
}

}  // namespace

bool SetICCProfile(PNGWriter& w, REALstring name, RBInteger compressionType, REALstring profile) {
  if (!Callable(w)) return false;
  rbText text(name);
  REALGetStringContents contents;
  if (profile) contents.Take(profile);
  bool result = SetICCProfileBytes(w, text.GetUTF8(), compressionType, contents.Bytes(), contents.Count());
  contents.Release();
  return result;
}

bool SetResolution(PNGWriter& w, RBInteger horizontal, RBInteger vertical, RBInteger unit) {
  return Protected(w, [horizontal, vertical, unit](PNGWriter& r) {
    if (InfoFixed(r)) png_error(Png(r), kResolutionFixed);
    png_uint_32 x = 0, y = 0;
    int pngUnit;
    bool valid;
    if (unit == 2) {  // ResolutionDPI: PNG knows only dots per metre
      valid = DotsPerInchToMetre(horizontal, &x) && DotsPerInchToMetre(vertical, &y);
      pngUnit = PNG_RESOLUTION_METER;
    } else if (unit == PNG_RESOLUTION_UNKNOWN || unit == PNG_RESOLUTION_METER) {
      valid = ToResolution(horizontal, &x) && ToResolution(vertical, &y);
      pngUnit = static_cast<int>(unit);
    } else {
      // libpng would write any unit byte it is given, 255 for -1.
      png_error(Png(r), kUnknownResolutionUnit);
    }
    // A negative value or one past PNG's 2^31 - 1 cannot be stored; it is
    // refused instead of wrapped.
    if (!valid) png_error(Png(r), kResolutionOutOfRange);
    png_set_pHYs(Png(r), Info(r), x, y, pngUnit);
    return true;
  });
}
