// eXIf, tIME and bKGD.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "host/messages.h"
#include "host/services.h"
#include "png/protected_call.h"
#include "writer/writer.h"

namespace {


// "YYYY-MM-DDThh:mm:ssZ", digits where digits belong; the values are
// libpng's to judge.
bool ParseTime(const unsigned char* text, int32_t length, png_time* time) {
  static const char kPattern[] = "dddd-dd-ddTdd:dd:ddZ";
  if (!text || length != static_cast<int32_t>(sizeof kPattern - 1)) return false;
  for (int32_t i = 0; i < length; ++i) {
    if (kPattern[i] == 'd' ? (text[i] < '0' || text[i] > '9') : text[i] != kPattern[i]) return false;
  }
  auto number = [text](int from, int digits) {
    unsigned value = 0;
    for (int i = 0; i < digits; ++i) value = value * 10 + (text[from + i] - '0');
    return value;
  };
  time->year = static_cast<png_uint_16>(number(0, 4));
  time->month = static_cast<png_byte>(number(5, 2));
  time->day = static_cast<png_byte>(number(8, 2));
  time->hour = static_cast<png_byte>(number(11, 2));
  time->minute = static_cast<png_byte>(number(14, 2));
  time->second = static_cast<png_byte>(number(17, 2));
  return true;
}

// libpng's own range (it warns "Ignoring invalid time value" and keeps
// none outside it).
bool TimeInRange(const png_time& t) {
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
  return Protected(w, [&r = w, value] {
    if (!value->valid) png_error(Png(r), msg::kBadTime);
    if (Ended(r)) png_error(Png(r), msg::kImageEnded);
    png_set_tIME(Png(r), Info(r), &value->time);
    return TimeInRange(value->time);
  });
}

uint16_t ScaleTo(uint8_t value, int depth) {
  if (depth == 16) return static_cast<uint16_t>(value * 257);
  if (depth >= 8) return value;
  const unsigned maximum = (1u << depth) - 1;
  return static_cast<uint16_t>((value * maximum + 127) / 255);
}

}  // namespace

bool SetExif(PNGWriter& w, REALstring data) {
  if (!Callable(w) || !data) return false;
  REALGetStringContents contents(data);
  const unsigned char* bytes = contents.Bytes();
  const int32_t count = contents.Count();
  if (!bytes || count <= 0) return false;
  return Protected(w, [&r = w, bytes, count] {
    if (Ended(r)) png_error(Png(r), msg::kImageEnded);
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
