#include <png.h>

#include <climits>
#include <cmath>

#include "host/entry_points.h"
#include "host/messages.h"
#include "host/services.h"
#include "png/protected_call.h"
#include "writer/writer.h"

namespace {

constexpr int32_t kPaletteSize = 256;
constexpr double kInchesPerMetre = 39.37007874015748;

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
  if (value < 0 || static_cast<uint64_t>(value) > UINT32_MAX) return false;
  *out = static_cast<png_uint_32>(value);
  return true;
}

bool DotsPerInchToMetre(RBInteger dpi, png_uint_32* out) {
  double perMetre = std::trunc(static_cast<double>(dpi) * kInchesPerMetre + 0.5);
  if (!(perMetre >= 0.0 && perMetre <= static_cast<double>(UINT32_MAX))) return false;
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
  if (!colors) return false;
  FillPalette(w, colors);
  return true;
}

bool SetAlphaData(PNGWriter& w, REALarrayInteger alphas, REALarrayColor colors) {
  if (!colors || !alphas) return false;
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
  return Protected(w, [&r = w] {
    png_color entries[kPaletteSize];
    int32_t count = r.PaletteCount < 0 ? 0 : r.PaletteCount > kPaletteSize ? kPaletteSize : r.PaletteCount;
    for (int32_t i = 0; i < count; i++) {
      entries[i].red = RedOf(r.Palette[i]);
      entries[i].green = GreenOf(r.Palette[i]);
      entries[i].blue = BlueOf(r.Palette[i]);
    }
    png_set_PLTE(Png(r), Info(r), entries, count);
    return true;
  });
}

bool SetAlphas(PNGWriter& w) {
  return Protected(w, [&r = w] {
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
  return Protected(w, [&r = w, gamma] {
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
  return Protected(w, [&r = w, intent] {
    png_set_sRGB(Png(r), Info(r), ClampToInt(intent));
    return true;
  });
}

namespace {

// Name and profile are held by the caller's frame, outside the recovery point.
bool SetICCProfileBytes(PNGWriter& w, const char* name, RBInteger compressionType,
                        const unsigned char* profile, int32_t count) {
  return Protected(w, [&r = w, name, compressionType, profile, count] {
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
  return Protected(w, [&r = w, horizontal, vertical, unit] {
    png_uint_32 x = 0, y = 0;
    int pngUnit;
    bool valid;
    if (unit == 2) {  // ResolutionDPI: PNG knows only dots per metre
      valid = DotsPerInchToMetre(horizontal, &x) && DotsPerInchToMetre(vertical, &y);
      pngUnit = PNG_RESOLUTION_METER;
    } else {
      valid = ToResolution(horizontal, &x) && ToResolution(vertical, &y);
      pngUnit = ClampToInt(unit);
    }
    // A negative or oversized value cannot be stored as PNG's unsigned
    // 32-bit field; it is refused instead of wrapped.
    if (!valid) png_error(Png(r), msg::kResolutionOutOfRange);
    png_set_pHYs(Png(r), Info(r), x, y, pngUnit);
    return true;
  });
}
