// cairo is loaded when the first desktop picture is made, and into the
// process's global scope, where a real Linux desktop host has it and where
// the plugin looks for it.
#if !defined(_WIN32) && !defined(__APPLE__)
#include "cairo_surface.h"

#include <cairo.h>
#include <dlfcn.h>

namespace standin {
namespace detail {

namespace {

// Makes cairo drawing contexts over pixel memory the caller owns, calling cairo through function
// pointers found at run time. Library loads the shared library on first need and fills this table;
// the other functions go through it and answer -1 or null when cairo cannot be had. A context from
// NewCairoContext goes back through FreeCairoContext, and the pixels must outlive it.
struct Cairo {
  int (*strideForWidth)(cairo_format_t, int);
  cairo_surface_t* (*createForData)(unsigned char*, cairo_format_t, int, int, int);
  cairo_status_t (*surfaceStatus)(cairo_surface_t*);
  void (*surfaceDestroy)(cairo_surface_t*);
  cairo_t* (*create)(cairo_surface_t*);
  cairo_status_t (*status)(cairo_t*);
  void (*destroy)(cairo_t*);
};

template <typename F>
bool Find(void* library, F* slot, const char* name) {
  *slot = reinterpret_cast<F>(dlsym(library, name));
  return *slot != nullptr;
}

const Cairo* Library() {
  static Cairo c;
  static bool loaded = false;
  if (!loaded) {
    void* library = dlopen("libcairo.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!library) return nullptr;
    // Set once the whole table is filled; after a failure the next call tries again.
    loaded = Find(library, &c.strideForWidth, "cairo_format_stride_for_width") &&
             Find(library, &c.createForData, "cairo_image_surface_create_for_data") &&
             Find(library, &c.surfaceStatus, "cairo_surface_status") &&
             Find(library, &c.surfaceDestroy, "cairo_surface_destroy") &&
             Find(library, &c.create, "cairo_create") && Find(library, &c.status, "cairo_status") &&
             Find(library, &c.destroy, "cairo_destroy");
    if (!loaded) return nullptr;
  }
  return &c;
}

}  // namespace

int CairoStride(int format, int width) {
  const Cairo* c = Library();
  return c ? c->strideForWidth(static_cast<cairo_format_t>(format), width) : -1;
}

void* NewCairoContext(uint8_t* data, int format, int width, int height, int stride) {
  const Cairo* c = Library();
  if (!c) return nullptr;
  cairo_surface_t* surface =
      c->createForData(data, static_cast<cairo_format_t>(format), width, height, stride);
  // cairo reports failure through an error surface, not a null pointer, so the status is what has
  // to be tested.
  if (c->surfaceStatus(surface) != CAIRO_STATUS_SUCCESS) {
    c->surfaceDestroy(surface);
    return nullptr;
  }
  cairo_t* context = c->create(surface);
  c->surfaceDestroy(surface);  // the context keeps its own reference
  // cairo_create likewise returns an error context, which still has to be destroyed.
  if (c->status(context) != CAIRO_STATUS_SUCCESS) {
    c->destroy(context);
    return nullptr;
  }
  return context;
}

void FreeCairoContext(void* context) {
  // Library cannot be null here: a non-null context exists only after it has loaded.
  if (context) Library()->destroy(static_cast<cairo_t*>(context));
}

}  // namespace detail
}  // namespace standin
#endif
