// The colour chunks: gAMA, sRGB, iCCP and bKGD.
#include <png.h>

#include <cstring>

#include "host/checked_size.h"
#include "host/entry_points.h"
#include "host/messages.h"
#include "host/services.h"
#include "png/protected_call.h"
#include "writer/writer.h"

namespace {

uint16_t ScaleTo(uint8_t value, int depth) {
  if (depth == 16) return static_cast<uint16_t>(value * 257);
  if (depth >= 8) return value;
  const unsigned maximum = (1u << depth) - 1;
  return static_cast<uint16_t>((value * maximum + 127) / 255);
}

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

bool SetICCProfile(PNGWriter& w, REALstring name, RBInteger compressionType, REALstring profile) {
  if (!Callable(w)) return false;
  rbText text(name);
  REALGetStringContents contents;
  if (profile) contents.Take(profile);
  bool result = SetICCProfileBytes(w, text.GetUTF8(), compressionType, contents.Bytes(), contents.Count());
  contents.Release();
  return result;
}

bool SetBackground(PNGWriter& w, RBColor color) {
  return Protected(w, [&r = w, color] {
    png_structp png = Png(r);
    png_infop info = Info(r);
    if (png_get_image_width(png, info) == 0) png_error(png, msg::kBackgroundBeforeHeader);
    const int type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    const uint8_t red = RedOf(color);
    const uint8_t green = GreenOf(color);
    const uint8_t blue = BlueOf(color);
    png_color_16 background;
    memset(&background, 0, sizeof background);
    if (type == PNG_COLOR_TYPE_PALETTE) {
      int32_t index = 0;
      const RBColor wanted = ColorBits(color);
      while (index < r.PaletteCount && ColorBits(r.Palette[index]) != wanted) ++index;
      if (index >= r.PaletteCount) png_error(png, msg::kBackgroundNotInPalette);
      background.index = static_cast<png_byte>(index);
    } else if ((type & PNG_COLOR_MASK_COLOR) == 0) {
      // A grey image takes the colour's luminance (a grey colour itself).
      const uint8_t grey = static_cast<uint8_t>((red * 299u + green * 587u + blue * 114u + 500u) / 1000u);
      background.gray = ScaleTo(grey, depth);
    } else {
      background.red = ScaleTo(red, depth);
      background.green = ScaleTo(green, depth);
      background.blue = ScaleTo(blue, depth);
    }
    png_set_bKGD(png, info, &background);
    return true;
  });
}
