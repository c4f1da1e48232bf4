#include "picture/coregraphics_calls.h"
#include "picture/picture_host.h"
#include "picture/picture_kinds.h"

namespace {

// CGImageAlphaInfo 1 to 6 as the default and 32-bit big-endian byte orders
// keep the channels in memory.
bool FormatOfAlphaInfo(uint32_t alphaInfo, PixelFormat* format) {
  switch (alphaInfo) {
    case 1: *format = PixelFormat::RgbaPremultiplied; return true;  // premultiplied last
    case 2: *format = PixelFormat::ArgbPremultiplied; return true;  // premultiplied first
    case 3: *format = PixelFormat::RgbaStraight; return true;       // last
    case 4: *format = PixelFormat::ArgbStraight; return true;       // first
    case 5: *format = PixelFormat::Rgbx; return true;               // none, skip last
    case 6: *format = PixelFormat::Xrgb; return true;               // none, skip first
    default: return false;
  }
}

}  // namespace

bool CoreGraphicsPixels(const REALpictureDescription& description, bool hasAlpha, LockedPixels* out) {
  void* context = description.data;
  const CoreGraphicsCalls* cg = CurrentPictureHost().coreGraphics();
  if (!cg || !context) return false;
  const uint32_t info = cg->bitmapInfo(context);
  const uint32_t alphaInfo = info & kCGBitmapAlphaInfoMask;
  const uint32_t byteOrder = info & kCGBitmapByteOrderMask;
  // 8-bit integer channels in one 32-bit word: 32-bit little-endian stores
  // the word's bytes reversed (premultiplied first is then B G R A).
  if ((info & kCGBitmapFloatComponents) != 0) return false;
  if (byteOrder != 0 && byteOrder != kCGBitmapByteOrder32Big && byteOrder != kCGBitmapByteOrder32Little)
    return false;
  PixelFormat format;
  if (!FormatOfAlphaInfo(alphaInfo, &format)) return false;
  if (hasAlpha && LayoutOf(format).alpha != AlphaKind::Premultiplied) return false;
  if (cg->bitsPerPixel(context) != 32) return false;
  out->data = static_cast<uint8_t*>(cg->data(context));
  out->width = cg->width(context);
  out->height = cg->height(context);
  out->bytesPerRow = cg->bytesPerRow(context);
  out->format = byteOrder == kCGBitmapByteOrder32Little ? Reversed(format) : format;
  out->alpha = hasAlpha;
  return true;
}
