#include "picture/coregraphics_calls.h"
#include "picture/desktop_pixels.h"
#include "picture/pixel_format.h"

const CoreGraphicsCalls* gCoreGraphicsForTesting = nullptr;

const CoreGraphicsCalls* CoreGraphics() {
  return gCoreGraphicsForTesting ? gCoreGraphicsForTesting : PlatformCoreGraphics();
}

bool CoreGraphicsPixels(void* context, bool hasAlpha, DesktopPixels* out) {
  const CoreGraphicsCalls* cg = CoreGraphics();
  if (!cg || !context) return false;
  const uint32_t info = cg->bitmapInfo(context);
  const uint32_t alphaInfo = info & kCGBitmapAlphaInfoMask;
  const uint32_t byteOrder = info & kCGBitmapByteOrderMask;
  // 8-bit integer channels in one 32-bit word: the default order and 32-bit
  // big-endian keep the channels in memory as the alpha info names them,
  // 32-bit little-endian reverses them (premultiplied first is then B G R A).
  if ((info & kCGBitmapFloatComponents) != 0) return false;
  if (byteOrder != 0 && byteOrder != kCGBitmapByteOrder32Big && byteOrder != kCGBitmapByteOrder32Little)
    return false;
  bool accepted = hasAlpha ? (alphaInfo == 1 || alphaInfo == 2) : (alphaInfo >= 1 && alphaInfo <= 6);
  if (!accepted || cg->bitsPerPixel(context) != 32) return false;
  out->data = static_cast<uint8_t*>(cg->data(context));
  out->width = cg->width(context);
  out->height = cg->height(context);
  out->bytesPerRow = cg->bytesPerRow(context);
  out->format = static_cast<int32_t>(alphaInfo) |
                (byteOrder == kCGBitmapByteOrder32Little ? kPixelByteOrder32Little : 0);
  out->alpha = hasAlpha;
  return true;
}
