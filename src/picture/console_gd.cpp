#include "picture/gd_image.h"
#include "picture/picture_kinds.h"

// libgd's true-colour pixel is the native int 0xAARRGGBB with a 7-bit alpha.
bool GdPixels(const REALpictureDescription& description, bool hasAlpha, LockedPixels* out) {
  const GdImage* image = static_cast<const GdImage*>(description.data);
  // A true-colour image: no palette rows, a row table, the flag set.
  if (!image || image->pixels != nullptr || image->tpixels == nullptr || image->trueColor == 0) return false;
  // The row table has the image's rows of the image's width; the
  // description may not promise more.
  if (description.width < 0 || description.height < 0 || description.width > image->sx ||
      description.height > image->sy || description.width > INT32_MAX / 4)
    return false;
  out->rows = reinterpret_cast<uint8_t**>(image->tpixels);
  out->data = image->sy > 0 ? out->rows[0] : nullptr;
  out->width = static_cast<size_t>(description.width);
  out->height = static_cast<size_t>(description.height);
  out->bytesPerRow = out->width * 4;
  out->format = kBigEndian ? PixelFormat::GdArgb : PixelFormat::GdBgra;
  out->alpha = hasAlpha;
  return true;
}
