// The resolution, EXIF and time: pHYs, eXIf and tIME.
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "host/checked_size.h"
#include "host/messages.h"
#include "host/services.h"
#include "png/protected_call.h"
#include "writer/writer.h"

namespace {

constexpr double kInchesPerMetre = 39.37007874015748;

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
