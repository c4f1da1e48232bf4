#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "host/entry_points.h"
#include "host/services.h"
#include "host/text_encodings.h"
#include "reader/metadata.h"
#include "reader/recovery.h"

namespace {

constexpr double kMetresPerInch = 0.0254;

bool HasInfo(const PNGReader& r) { return r.Core.Png && r.Core.Info; }

// The text chunks libpng holds, in file order; 0 when none.
int Texts(PNGReader& r, png_textp* texts) {
  *texts = nullptr;
  if (!HasInfo(r)) return 0;
  int count = 0;
  png_get_text(ReadState(r), InfoState(r), texts, &count);
  return *texts ? count : 0;
}

const png_text* TextAt(PNGReader& r, RBInteger index) {
  png_textp texts;
  int count = Texts(r, &texts);
  if (index < 0 || index >= count) return nullptr;
  return &texts[index];
}

bool IsInternational(const png_text& text) { return text.compression >= PNG_ITXT_COMPRESSION_NONE; }

RBInteger ToInteger(uint64_t value) {
  return value > static_cast<uint64_t>(INTPTR_MAX) ? INTPTR_MAX : static_cast<RBInteger>(value);
}

uint8_t ScaleSample(png_uint_16 value, int depth) {
  if (depth == 16) return static_cast<uint8_t>(value >> 8);  // as the rows strip them
  if (depth >= 8) return static_cast<uint8_t>(value);
  const unsigned maximum = (1u << depth) - 1;
  return static_cast<uint8_t>((value & maximum) * 255u / maximum);
}

RBColor HostColor(uint8_t red, uint8_t green, uint8_t blue) {
  return (static_cast<RBColor>(red) << 16) | (static_cast<RBColor>(green) << 8) | blue;
}

}  // namespace

bool ReadResolution(PNGReader& r, RBInteger* horizontal, RBInteger* vertical, RBInteger* unit) {
  if (horizontal) *horizontal = 0;
  if (vertical) *vertical = 0;
  if (unit) *unit = 0;
  if (!HasInfo(r)) return false;
  png_uint_32 x = 0, y = 0;
  int type = 0;
  if (!png_get_pHYs(ReadState(r), InfoState(r), &x, &y, &type)) return false;
  if (horizontal) *horizontal = ToInteger(x);
  if (vertical) *vertical = ToInteger(y);
  if (unit) *unit = type;
  return true;
}

double FileGamma(PNGReader& r) {
  double gamma = 0;
  if (!HasInfo(r) || !png_get_gAMA(ReadState(r), InfoState(r), &gamma)) return 0;
  return gamma;
}

RBInteger TextCount(PNGReader& r) {
  png_textp texts;
  return Texts(r, &texts);
}

REALstring TextKey(PNGReader& r, RBInteger index) {
  const png_text* text = TextAt(r, index);
  if (!text || !text->key) return nullptr;
  return BuildLatin1String(text->key, strlen(text->key));
}

REALstring TextValue(PNGReader& r, RBInteger index) {
  const png_text* text = TextAt(r, index);
  if (!text || !text->text) return nullptr;
  if (IsInternational(*text)) return BuildUTF8String(text->text, text->itxt_length);
  return BuildLatin1String(text->text, text->text_length);
}

REALstring TextLanguage(PNGReader& r, RBInteger index) {
  const png_text* text = TextAt(r, index);
  if (!text || !IsInternational(*text) || !text->lang) return nullptr;
  return BuildUTF8String(text->lang, strlen(text->lang));
}

REALstring ReadExif(PNGReader& r) {
  if (!HasInfo(r)) return nullptr;
  png_uint_32 count = 0;
  png_bytep bytes = nullptr;
  if (!png_get_eXIf_1(ReadState(r), InfoState(r), &count, &bytes) || !bytes) return nullptr;
  return REALBuildUnicodeString(bytes, count, kEncodingNone);
}

REALstring ReadTime(PNGReader& r) {
  if (!HasInfo(r)) return nullptr;
  png_timep time = nullptr;
  if (!png_get_tIME(ReadState(r), InfoState(r), &time) || !time) return nullptr;
  char text[32];
  int length = snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ", time->year, time->month,
                        time->day, time->hour, time->minute, time->second);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof text) return nullptr;
  return REALBuildUnicodeString(text, length, kEncodingASCII);
}

// bKGD holds a palette index, a grey level or an RGB triple in the file's
// own bit depth; the colour is what the 8-bit rows would show for it.
bool ReadBackground(PNGReader& r, RBColor* color) {
  if (color) *color = 0;
  if (!HasInfo(r) || !HeaderRead(r)) return false;
  png_structp png = ReadState(r);
  png_infop info = InfoState(r);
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

PictureResolution ResolutionInDPI(PNGReader& r) {
  PictureResolution result{false, 0, 0};
  png_uint_32 x = 0, y = 0;
  int unit = 0;
  if (!HasInfo(r) || !png_get_pHYs(ReadState(r), InfoState(r), &x, &y, &unit)) return result;
  if (unit != PNG_RESOLUTION_METER) return result;
  result.horizontal = static_cast<RBInteger>(std::llround(x * kMetresPerInch));
  result.vertical = static_cast<RBInteger>(std::llround(y * kMetresPerInch));
  // Below half a dot per inch says nothing a picture can hold.
  result.known = result.horizontal > 0 && result.vertical > 0;
  return result;
}

void SetPictureResolution(REALpicture picture, const PictureResolution& resolution) {
  if (!picture || !resolution.known) return;
  REALSetPropValueInteger(picture, "HorizontalResolution", resolution.horizontal);
  REALSetPropValueInteger(picture, "VerticalResolution", resolution.vertical);
}
