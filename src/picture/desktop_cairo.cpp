// cairo is the host's: its functions are looked up in the host process when
// a picture first needs them, so the plugin links no cairo of its own.
#include "picture/desktop_pixels.h"
#include "picture/pixel_format.h"

#ifndef _WIN32
#include <dlfcn.h>

namespace {

// cairo.h's values, declared here.
constexpr int kCairoSurfaceTypeImage = 0;
constexpr int kCairoFormatARGB32 = 0;
constexpr int kCairoFormatRGB24 = 1;

// dlsym returns untyped addresses, so the compiler cannot check these signatures: they must match
// cairo's C functions, with its enums passed as int.
struct CairoCalls {
  void* (*getTarget)(void* cairo);
  int (*surfaceGetType)(void* surface);
  void (*surfaceFlush)(void* surface);
  void (*surfaceMarkDirty)(void* surface);
  unsigned char* (*imageGetData)(void* surface);
  int (*imageGetFormat)(void* surface);
  int (*imageGetWidth)(void* surface);
  int (*imageGetHeight)(void* surface);
  int (*imageGetStride)(void* surface);
};

// F is deduced from the slot, so the address is cast to that field's own type.
template <typename F>
bool Find(F* slot, const char* name) {
  *slot = reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
  return *slot != nullptr;
}

// Null while the process has no cairo (asked again next time).
const CairoCalls* Cairo() {
  // The table is shared by the whole process and handed out only once found is true. The && chain
  // stops at the first missing name, so a partly filled table is never returned, and the next call
  // searches again from the start.
  static CairoCalls calls;
  static bool found = false;
  if (!found) {
    found = Find(&calls.getTarget, "cairo_get_target") &&
            Find(&calls.surfaceGetType, "cairo_surface_get_type") &&
            Find(&calls.surfaceFlush, "cairo_surface_flush") &&
            Find(&calls.surfaceMarkDirty, "cairo_surface_mark_dirty") &&
            Find(&calls.imageGetData, "cairo_image_surface_get_data") &&
            Find(&calls.imageGetFormat, "cairo_image_surface_get_format") &&
            Find(&calls.imageGetWidth, "cairo_image_surface_get_width") &&
            Find(&calls.imageGetHeight, "cairo_image_surface_get_height") &&
            Find(&calls.imageGetStride, "cairo_image_surface_get_stride");
  }
  return found ? &calls : nullptr;
}

}  // namespace

// Fills out only after every check has passed; a refused picture leaves it untouched.
bool CairoPixels(void* cairo, bool hasAlpha, DesktopPixels* out) {
  const CairoCalls* c = Cairo();
  if (!c || !cairo) return false;
  void* surface = c->getTarget(cairo);
  // The image getters below apply to image surfaces only, so the type is tested before any of them
  // is called.
  if (!surface || c->surfaceGetType(surface) != kCairoSurfaceTypeImage) return false;
  int format = c->imageGetFormat(surface);
  if (format != kCairoFormatARGB32 && format != kCairoFormatRGB24) return false;
  int width = c->imageGetWidth(surface), height = c->imageGetHeight(surface);
  int stride = c->imageGetStride(surface);
  // A negative value cast to size_t would become a huge size.
  if (width < 0 || height < 0 || stride < 0) return false;
  c->surfaceFlush(surface);  // pending drawing lands in the pixels first
  out->data = c->imageGetData(surface);
  out->width = static_cast<size_t>(width);
  out->height = static_cast<size_t>(height);
  out->bytesPerRow = static_cast<size_t>(stride);
  out->format = format == kCairoFormatARGB32 ? kPixelNativeARGB : kPixelNativeXRGB;
  // RGB24 leaves the fourth byte unused, so such a surface carries no alpha even when hasAlpha is
  // true.
  out->alpha = hasAlpha && format == kCairoFormatARGB32;
  return true;
}

// Looks the surface up again from the cairo_t, so the picture's description must still be locked
// when this is called.
void CairoWritten(void* cairo) {
  const CairoCalls* c = Cairo();
  if (!c || !cairo) return;
  if (void* surface = c->getTarget(cairo)) c->surfaceMarkDirty(surface);
}

#else
bool CairoPixels(void*, bool, DesktopPixels*) { return false; }
void CairoWritten(void*) {}
#endif
