#if defined(_WIN32)
// Windows has no libgd to load: a console picture is a gdImageStruct of
// libgd's own layout (declared by gd.h, with Windows' type sizes), made the
// way gdImageCreateTrueColor makes it: zero-filled, true colour, one row of
// ints per line.
#include <gd.h>

#include <cstdlib>
#include <cstring>

#include "gd_raster.h"

namespace standin {
namespace detail {

void* NewGdImage(int width, int height, size_t canary, uint8_t canaryByte) {
  if (width <= 0 || height <= 0) return nullptr;
  auto* image = static_cast<gdImagePtr>(calloc(1, sizeof(gdImage)));
  if (!image) return nullptr;
  image->sx = width;
  image->sy = height;
  image->trueColor = 1;
  image->tpixels = static_cast<int**>(calloc(static_cast<size_t>(height), sizeof(int*)));
  if (!image->tpixels) {
    free(image);
    return nullptr;
  }
  const size_t rowBytes = size_t(width) * sizeof(int);
  for (int y = 0; y < height; ++y) {
    auto* row = static_cast<int*>(malloc(rowBytes + canary));
    if (!row) {
      FreeGdImage(image);
      return nullptr;
    }
    for (int x = 0; x < width; ++x) row[x] = GdPixel(255, 255, 255, 0);
    memset(reinterpret_cast<uint8_t*>(row) + rowBytes, canaryByte, canary);
    image->tpixels[y] = row;
  }
  return image;
}

void FreeGdImage(void* picture) {
  auto* image = static_cast<gdImagePtr>(picture);
  if (!image) return;
  if (image->tpixels) {
    for (int y = 0; y < image->sy; ++y) free(image->tpixels[y]);
    free(image->tpixels);
  }
  free(image);
}

int** GdRows(void* image) { return static_cast<gdImagePtr>(image)->tpixels; }

}  // namespace detail
}  // namespace standin
#endif
