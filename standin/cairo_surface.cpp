#include "cairo_surface.h"

#include <cairo.h>

namespace standin {
namespace detail {

int CairoStride(int format, int width) {
  return cairo_format_stride_for_width(static_cast<cairo_format_t>(format), width);
}

void* NewCairoContext(uint8_t* data, int format, int width, int height, int stride) {
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      data, static_cast<cairo_format_t>(format), width, height, stride);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_t* context = cairo_create(surface);
  cairo_surface_destroy(surface);  // the context keeps its own reference
  if (cairo_status(context) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(context);
    return nullptr;
  }
  return context;
}

void FreeCairoContext(void* context) {
  if (context) cairo_destroy(static_cast<cairo_t*>(context));
}

}  // namespace detail
}  // namespace standin
