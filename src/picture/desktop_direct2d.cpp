/*
 * Describes a plain block of premultiplied BGRA bytes as desktop pixels.
 */
#include "picture/desktop_pixels.h"
#include "picture/pixel_format.h"

bool Direct2DPixels(void* data, int32_t width, int32_t height, bool hasAlpha, DesktopPixels* out) {
  if (!data || width < 0 || height < 0) return false;
  out->data = static_cast<uint8_t*>(data);
  out->width = static_cast<size_t>(width);
  out->height = static_cast<size_t>(height);
  // Rows are packed without padding: width 100 gives 400 bytes.
  out->bytesPerRow = static_cast<size_t>(width) * 4;
  out->format = kPixelPremultipliedBGRA;
  out->alpha = hasAlpha;
  return true;
}
