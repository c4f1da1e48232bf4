/*
 * Reads a 32-bit bitmap context through the getter table and refuses alpha layouts the picture
 * cannot use.
 */
#include "picture/coregraphics_calls.h"
#include "picture/desktop_pixels.h"
#include "picture/pixel_format.h"

bool CoreGraphicsPixels(void* context, bool hasAlpha, DesktopPixels* out) {
  const CoreGraphicsCalls* cg = gCoreGraphics;
  if (!cg || !context) return false;
  uint32_t alphaInfo = cg->alphaInfo(context) & 7;
  // Layout 3, alpha last but not premultiplied, passes only without hasAlpha; 0 and 7 never pass.
  bool accepted = hasAlpha ? (alphaInfo == 1 || alphaInfo == 2) : (alphaInfo >= 1 && alphaInfo <= 6);
  if (!accepted || cg->bitsPerPixel(context) != 32) return false;
  out->data = static_cast<uint8_t*>(cg->data(context));
  out->width = cg->width(context);
  out->height = cg->height(context);
  out->bytesPerRow = cg->bytesPerRow(context);
  out->format = static_cast<int32_t>(alphaInfo);
  out->alpha = hasAlpha;
  return true;
}
