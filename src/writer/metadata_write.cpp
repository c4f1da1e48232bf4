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
// PNG's four-byte unsigned integers stop at 2^31 - 1.
constexpr uint32_t kPNGUInt31Max = 0x7FFFFFFF;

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
    // A tIME not written with the information goes after the image data.
    if (r.TimeWritten) png_error(Png(r), msg::kTimeWritten);
    png_set_tIME(Png(r), Info(r), &value->time);
    return TimeInRange(value->time);
  });
}

// UTC from seconds since 1970, without gmtime's shared buffer (libpng's
// png_convert_from_time_t uses it, and other threads may be converting
// too). Days to a civil date by the proleptic Gregorian rule.
void UtcTime(int64_t seconds, png_time* out) {
  int64_t days = seconds / 86400, rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    days -= 1;
  }
  days += 719468;  // from 0000-03-01
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t shifted = (5 * dayOfYear + 2) / 153;  // March is 0
  const int64_t month = shifted < 10 ? shifted + 3 : shifted - 9;
  out->year = static_cast<png_uint_16>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
  out->month = static_cast<png_byte>(month);
  out->day = static_cast<png_byte>(dayOfYear - (153 * shifted + 2) / 5 + 1);
  out->hour = static_cast<png_byte>(rest / 3600);
  out->minute = static_cast<png_byte>(rest / 60 % 60);
  out->second = static_cast<png_byte>(rest % 60);
}

}  // namespace

bool SetExif(PNGWriter& w, REALstring data) {
  if (!Callable(w) || !data) return false;
  REALGetStringContents contents(data);
  const unsigned char* bytes = contents.Bytes();
  const int32_t count = contents.Count();
  if (!bytes || count <= 0) return false;
  return Protected(w, [&r = w, bytes, count] {
    // eXIf goes before the image data only.
    if (InfoFixed(r)) png_error(Png(r), msg::kExifFixed);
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
  UtcTime(static_cast<int64_t>(time(nullptr)), &value.time);
  return StoreTime(w, &value);
}

bool SetResolution(PNGWriter& w, RBInteger horizontal, RBInteger vertical, RBInteger unit) {
  return Protected(w, [&r = w, horizontal, vertical, unit] {
    if (InfoFixed(r)) png_error(Png(r), msg::kResolutionFixed);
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
      png_error(Png(r), msg::kUnknownResolutionUnit);
    }
    // A negative value or one past PNG's 2^31 - 1 cannot be stored; it is
    // refused instead of wrapped.
    if (!valid) png_error(Png(r), msg::kResolutionOutOfRange);
    png_set_pHYs(Png(r), Info(r), x, y, pngUnit);
    return true;
  });
}
