// eXIf, tIME and bKGD.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "host/services.h"
#include "writer/callbacks.h"
#include "writer/recovery_point.h"

namespace {

constexpr const char* kBadTimeText = "Time is not of the form YYYY-MM-DDThh:mm:ssZ";
constexpr const char* kNoHeader = "The header must be set before the background";
constexpr const char* kNotInPalette = "The background colour is not in the palette";
constexpr const char* kBackgroundDropped = "The background colour is not in the palette written: no bKGD chunk";

// "YYYY-MM-DDThh:mm:ssZ", digits where digits belong; the values are
// libpng's to judge. tIME's year goes up to 65535, so the year may also
// have five digits, as ReadTime gives it.
bool ParseTime(const unsigned char* text, int32_t length, png_time* time) {
  static const char kPattern[] = "dddd-dd-ddTdd:dd:ddZ";
  const int32_t patternLength = static_cast<int32_t>(sizeof kPattern - 1);
  if (!text || (length != patternLength && length != patternLength + 1)) return false;
  const int extra = length - patternLength;  // a fifth digit of the year
  for (int32_t i = 0; i < length; ++i) {
    const char expected = i < 4 + extra ? 'd' : kPattern[i - extra];
    if (expected == 'd' ? (text[i] < '0' || text[i] > '9') : text[i] != expected) return false;
  }
  auto number = [text](int from, int digits) {
    unsigned value = 0;
    for (int i = 0; i < digits; ++i) value = value * 10 + (text[from + i] - '0');
    return value;
  };
  const unsigned year = number(0, 4 + extra);
  if (year > 0xFFFF) return false;
  time->year = static_cast<png_uint_16>(year);
  time->month = static_cast<png_byte>(number(extra + 5, 2));
  time->day = static_cast<png_byte>(number(extra + 8, 2));
  time->hour = static_cast<png_byte>(number(extra + 11, 2));
  time->minute = static_cast<png_byte>(number(extra + 14, 2));
  time->second = static_cast<png_byte>(number(extra + 17, 2));
  return true;
}

// libpng's own range (it warns "Ignoring invalid time value" and keeps
// none outside it).
bool TimeInRange(const png_time& t) {
  // The day is not checked against the month, so 31 February passes; second 60 allows for a leap
  // second.
  return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour <= 23 && t.minute <= 59 &&
         t.second <= 60;
}

// A time parsed or taken from the clock; valid false when the text was
// not a time at all.
struct TimeValue {
  bool valid;
  png_time time;
};

bool StoreTime(PNGWriter& w, const TimeValue* value) {
  return Protected(w, [value](PNGWriter& r) {
    if (!value->valid) png_error(Png(r), kBadTimeText);
    if (Ended(r)) png_error(Png(r), kImageEnded);
    // A tIME not written with the information goes after the image data.
    if (r.TimeWritten) png_error(Png(r), kTimeWritten);
    png_set_tIME(Png(r), Info(r), &value->time);
    return TimeInRange(value->time);
  });
}

// A palette as libpng holds it (PLTE) or as the record's tables do.
struct PaletteView {
  const png_color* entries;
  const RBColor* colors;
  int32_t count;
};

PaletteView RecordPalette(const PNGWriter& w) {
  int32_t count = w.PaletteCount < 0 ? 0 : w.PaletteCount > 256 ? 256 : w.PaletteCount;
  return PaletteView{nullptr, w.Palette, count};
}

// Spreads 0 to 255 over the range of the depth, rounding to nearest. At depth 16, 255 * 257 is
// 65535; at depth 2, 128 becomes (384 + 127) / 255 = 2.
uint16_t ScaleTo(uint8_t value, int depth) {
  if (depth == 16) return static_cast<uint16_t>(value * 257);
  if (depth >= 8) return value;
  const unsigned maximum = (1u << depth) - 1;
  return static_cast<uint16_t>((value * maximum + 127) / 255);
}

// bKGD of colour for the header in info: the colour in the header's type
// and bit depth, or its first index in palette; false when it has none.
bool BackgroundFor(png_const_structrp png, png_const_inforp info, const PaletteView& palette, RBColor color,
                   png_color_16* background) {
  const int type = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  const uint8_t red = static_cast<uint8_t>(color >> 16);
  const uint8_t green = static_cast<uint8_t>(color >> 8);
  const uint8_t blue = static_cast<uint8_t>(color);
  memset(background, 0, sizeof *background);
  if (type == PNG_COLOR_TYPE_PALETTE) {
    int32_t index = 0;
    for (; index < palette.count; ++index) {
      const bool same = palette.entries ? palette.entries[index].red == red &&
                                              palette.entries[index].green == green &&
                                              palette.entries[index].blue == blue
                                        : (palette.colors[index] & 0xFFFFFF) == (color & 0xFFFFFF);
      if (same) break;
    }
    if (index >= palette.count) return false;
    background->index = static_cast<png_byte>(index);
  } else if ((type & PNG_COLOR_MASK_COLOR) == 0) {
    // A grey image takes the colour's luminance (a grey colour itself).
    const uint8_t grey = static_cast<uint8_t>((red * 299u + green * 587u + blue * 114u + 500u) / 1000u);
    background->gray = ScaleTo(grey, depth);
  } else {
    background->red = ScaleTo(red, depth);
    background->green = ScaleTo(green, depth);
    background->blue = ScaleTo(blue, depth);
  }
  return true;
}

}  // namespace

bool SetExif(PNGWriter& w, REALstring data) {
  if (!Callable(w) || !data) return false;
  REALGetStringContents contents(data);
  const unsigned char* bytes = contents.Bytes();
  const int32_t count = contents.Count();
  if (!bytes || count <= 0) return false;
  return Protected(w, [bytes, count](PNGWriter& r) {
    // eXIf goes before the image data only.
    if (InfoFixed(r)) png_error(Png(r), kExifFixed);
    png_set_eXIf_1(Png(r), Info(r), static_cast<png_uint_32>(count), const_cast<png_bytep>(bytes));
    return true;
  });
}

bool SetTime(PNGWriter& w, REALstring text) {
  if (!Callable(w)) return false;
  REALGetStringContents contents(text);
  TimeValue value;
  memset(&value, 0, sizeof value);
  value.valid = ParseTime(contents.Bytes(), contents.Count(), &value.time);
  return StoreTime(w, &value);
}

bool SetTimeNow(PNGWriter& w) {
  if (!Callable(w)) return false;
  TimeValue value;
  memset(&value, 0, sizeof value);
  value.valid = true;
  png_convert_from_time_t(&value.time, time(nullptr));
  return StoreTime(w, &value);
}

bool SetBackground(PNGWriter& w, RBColor color) {
  return Protected(w, [color](PNGWriter& r) {
    png_structp png = Png(r);
    png_infop info = Info(r);
    if (InfoFixed(r)) png_error(png, kBackgroundFixed);
    if (png_get_image_width(png, info) == 0) png_error(png, kNoHeader);
    png_color_16 background;
    if (!BackgroundFor(png, info, RecordPalette(r), color, &background)) png_error(png, kNotInPalette);
    png_set_bKGD(png, info, &background);
    r.BackgroundSet = true;
    r.BackgroundColor = color;
    return true;
  });
}

void SettleBackground(PNGWriter& w) {
  if (!w.BackgroundSet) return;
  png_structp png = Png(w);
  png_infop info = Info(w);
  PaletteView palette{nullptr, nullptr, 0};
  png_colorp entries = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &entries, &count)) palette = PaletteView{entries, nullptr, count};
  png_color_16 background;
  if (BackgroundFor(png, info, palette, w.BackgroundColor, &background)) {
    png_set_bKGD(png, info, &background);
  } else {
    png_set_invalid(png, info, PNG_INFO_bKGD);
    png_warning(png, kBackgroundDropped);
  }
}
