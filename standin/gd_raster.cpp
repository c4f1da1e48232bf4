// libgd is loaded when the first console or web picture is made, so that a
// process that never makes one (a desktop run of the tool) does not pay for
// loading it and everything it links.
#include "gd_raster.h"

#include <dlfcn.h>
#include <gd.h>

#include <cstdlib>
#include <cstring>

namespace standin {
namespace detail {

namespace {

struct Gd {
  gdImagePtr (*create)(int, int) = nullptr;
  void (*destroy)(gdImagePtr) = nullptr;
  void (*free)(void*) = nullptr;
};

const Gd* Library() {
  static Gd gd;
  static bool loaded = false;
  if (!loaded) {
    void* library = dlopen("libgd.so.3", RTLD_NOW | RTLD_GLOBAL);
    if (!library) return nullptr;
    gd.create = reinterpret_cast<gdImagePtr (*)(int, int)>(dlsym(library, "gdImageCreateTrueColor"));
    gd.destroy = reinterpret_cast<void (*)(gdImagePtr)>(dlsym(library, "gdImageDestroy"));
    gd.free = reinterpret_cast<void (*)(void*)>(dlsym(library, "gdFree"));
    if (!gd.create || !gd.destroy || !gd.free) return nullptr;
    loaded = true;
  }
  return &gd;
}

}  // namespace

void* NewGdImage(int width, int height, size_t canary, uint8_t canaryByte) {
  const Gd* gd = Library();
  if (!gd) return nullptr;
  gdImagePtr image = gd->create(width, height);
  if (!image) return nullptr;
  const size_t rowBytes = size_t(width) * sizeof(int);
  for (int y = 0; y < height; ++y) {
    // gdImageDestroy frees each row with gdFree, which is free().
    auto* row = static_cast<int*>(malloc(rowBytes + canary));
    if (!row) {
      gd->destroy(image);
      return nullptr;
    }
    for (int x = 0; x < width; ++x) row[x] = GdPixel(255, 255, 255, 0);
    memset(reinterpret_cast<uint8_t*>(row) + rowBytes, canaryByte, canary);
    gd->free(image->tpixels[y]);
    image->tpixels[y] = row;
  }
  return image;
}

void FreeGdImage(void* image) {
  if (image) Library()->destroy(static_cast<gdImagePtr>(image));
}

int** GdRows(void* image) { return static_cast<gdImagePtr>(image)->tpixels; }

}  // namespace detail
}  // namespace standin
