// The other metadata as read: resolution, EXIF and time.
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "host/entry_points.h"
#include "host/services.h"
#include "png/protected_call.h"
#include "reader/reader.h"

namespace {

constexpr double kMetresPerInch = 0.0254;

// Clamps rather than wraps: with a 32-bit intptr_t, 3000000000 becomes 2147483647 instead of a
// negative number.
RBInteger ToInteger(uint64_t value) {
  return value > static_cast<uint64_t>(INTPTR_MAX) ? INTPTR_MAX : static_cast<RBInteger>(value);
}

}  // namespace

bool ReadResolution(PNGReader& r, RBInteger* horizontal, RBInteger* vertical, RBInteger* unit) {
  // Cleared before the first return, so a caller that ignores the result does not read leftovers.
  if (horizontal) *horizontal = 0;
  if (vertical) *vertical = 0;
  if (unit) *unit = 0;
  if (!HasInfo(r)) return false;
  png_uint_32 x = 0, y = 0;
  int type = 0;
  if (!png_get_pHYs(Png(r), Info(r), &x, &y, &type)) return false;
  if (horizontal) *horizontal = ToInteger(x);
  if (vertical) *vertical = ToInteger(y);
  // The file's unit as libpng gives it: 1 is the metre, 0 unknown.
  if (unit) *unit = type;
  return true;
}

PictureResolution ResolutionInDPI(PNGReader& r) {
  PictureResolution result{false, 0, 0};
  png_uint_32 x = 0, y = 0;
  int unit = 0;
  if (!HasInfo(r) || !png_get_pHYs(Png(r), Info(r), &x, &y, &unit)) return result;
  // Without a metre the two numbers give only the pixels' aspect ratio, which cannot become dots
  // per inch.
  if (unit != PNG_RESOLUTION_METER) return result;
  // For example, 2835 dots per metre times 0.0254 is about 72 per inch.
  result.horizontal = x * kMetresPerInch;
  result.vertical = y * kMetresPerInch;
  // Below half a dot per inch says nothing a picture's whole dots can hold.
  result.known = std::llround(result.horizontal) > 0 && std::llround(result.vertical) > 0;
  return result;
}

REALstring ReadExif(PNGReader& r) {
  if (!HasInfo(r)) return nullptr;
  png_uint_32 count = 0;
  png_bytep bytes = nullptr;
  if (!png_get_eXIf_1(Png(r), Info(r), &count, &bytes) || !bytes) return nullptr;
  // EXIF is binary and may hold zero bytes, so the length comes from count and no text encoding is
  // claimed.
  return REALBuildUnicodeString(bytes, count, kEncodingNone);
}

REALstring ReadTime(PNGReader& r) {
  if (!HasInfo(r)) return nullptr;
  png_timep time = nullptr;
  if (!png_get_tIME(Png(r), Info(r), &time) || !time) return nullptr;
  // Usually 20 characters; a five-digit year and three-digit values elsewhere would take 26, which
  // still fits.
  char text[32];
  int length = snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ", time->year, time->month,
                        time->day, time->hour, time->minute, time->second);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof text) return nullptr;
  return REALBuildUnicodeString(text, length, kEncodingASCII);
}
