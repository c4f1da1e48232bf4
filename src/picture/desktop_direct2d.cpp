/*
 * Describes a locked picture's bytes as premultiplied BGRA pixels, without copying them.
 */
#include "picture/picture_kinds.h"

bool Direct2DPixels(const REALpictureDescription& description, bool hasAlpha, LockedPixels* out) {
  // Negative sizes must stop here, since the casts to size_t would make them huge.
  if (!description.data || description.width < 0 || description.height < 0) return false;
  out->data = static_cast<uint8_t*>(description.data);
  out->width = static_cast<size_t>(description.width);
  out->height = static_cast<size_t>(description.height);
  // Rows have no padding: width 100 gives 400 bytes.
  out->bytesPerRow = static_cast<size_t>(description.width) * 4;
  out->format = PixelFormat::BgraPremultiplied;
  out->alpha = hasAlpha;
  return true;
}
