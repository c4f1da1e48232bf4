// cairo is the host's: its functions are looked up in the host process when
// a picture first needs them, so the plugin links no cairo of its own.
#include "picture/picture_kinds.h"

#ifndef _WIN32
#include "platform/process_functions.h"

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

bool FindCairo(CairoCalls* calls) {
  return FindFunction(&calls->getTarget, "cairo_get_target") &&
         FindFunction(&calls->surfaceGetType, "cairo_surface_get_type") &&
         FindFunction(&calls->surfaceFlush, "cairo_surface_flush") &&
         FindFunction(&calls->surfaceMarkDirty, "cairo_surface_mark_dirty") &&
         FindFunction(&calls->imageGetData, "cairo_image_surface_get_data") &&
         FindFunction(&calls->imageGetFormat, "cairo_image_surface_get_format") &&
         FindFunction(&calls->imageGetWidth, "cairo_image_surface_get_width") &&
         FindFunction(&calls->imageGetHeight, "cairo_image_surface_get_height") &&
         FindFunction(&calls->imageGetStride, "cairo_image_surface_get_stride");
}

// Null while the process has no cairo (asked again next time).
const CairoCalls* Cairo() {
  static ProcessFunctions<CairoCalls, FindCairo> calls;
  return calls.Get();
}

}  // namespace

bool CairoPixels(const REALpictureDescription& description, bool hasAlpha, LockedPixels* out) {
  void* cairo = description.data;
  const CairoCalls* c = Cairo();
  if (!c || !cairo) return false;
  void* surface = c->getTarget(cairo);
  if (!surface || c->surfaceGetType(surface) != kCairoSurfaceTypeImage) return false;
  int format = c->imageGetFormat(surface);
  if (format != kCairoFormatARGB32 && format != kCairoFormatRGB24) return false;
  int width = c->imageGetWidth(surface), height = c->imageGetHeight(surface);
  int stride = c->imageGetStride(surface);
  if (width < 0 || height < 0 || stride < 0) return false;
  c->surfaceFlush(surface);  // pending drawing lands in the pixels first
  out->data = c->imageGetData(surface);
  out->width = static_cast<size_t>(width);
  out->height = static_cast<size_t>(height);
  out->bytesPerRow = static_cast<size_t>(stride);
  // The native-endian word 0xAARRGGBB (alpha premultiplied), or 0x00RRGGBB.
  if (format == kCairoFormatARGB32) {
    out->format = kBigEndian ? PixelFormat::ArgbPremultiplied : PixelFormat::BgraPremultiplied;
  } else {
    out->format = kBigEndian ? PixelFormat::Xrgb : PixelFormat::Bgrx;
  }
  out->alpha = hasAlpha && format == kCairoFormatARGB32;
  return true;
}

void CairoWritten(void* cairo) {
  const CairoCalls* c = Cairo();
  if (!c || !cairo) return;
  if (void* surface = c->getTarget(cairo)) c->surfaceMarkDirty(surface);
}

#else
bool CairoPixels(const REALpictureDescription&, bool, LockedPixels*) { return false; }
void CairoWritten(void*) {}
#endif
