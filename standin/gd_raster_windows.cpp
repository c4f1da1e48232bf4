#if defined(_WIN32)
// Windows has no libgd for the target: a console picture is a gdImageStruct
// of libgd's own layout (declared by gd.h, with Windows' type sizes), made
// as gdImageCreateTrueColor makes it: zero-filled, true colour, the clip
// rectangle the whole image, one row of ints per line (here one block, each
// row followed by its canary).
#include <gd.h>

#include <cstdlib>
#include <cstring>

#include "gd_raster.h"
#include "pixel_memory.h"

namespace standin {
namespace detail {

namespace {

size_t RowStride(int width, size_t canary) { return size_t(width) * sizeof(int) + canary; }

}  // namespace

void* NewGdImage(int width, int height, const uint8_t* pixel, size_t canary, uint8_t canaryByte,
                 bool hostThreads) {
  if (width <= 0 || height <= 0) return nullptr;
  auto* image = static_cast<gdImagePtr>(calloc(1, sizeof(gdImage)));
  if (!image) return nullptr;
  image->tpixels = static_cast<int**>(calloc(static_cast<size_t>(height), sizeof(int*)));
  if (!image->tpixels) {
    free(image);
    return nullptr;
  }
  image->sx = width;
  image->sy = height;
  image->trueColor = 1;
  image->cx2 = width - 1;
  image->cy2 = height - 1;
  const size_t rowBytes = size_t(width) * sizeof(int), stride = RowStride(width, canary);
  uint8_t* rows = NewPixels(stride * size_t(height) - canary, pixel, canary, canaryByte, true, hostThreads);
  if (!rows) {
    free(image->tpixels);
    free(image);
    return nullptr;
  }
  SetRowCanaries(rows, rowBytes, stride, size_t(height), canary, canaryByte);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = rows + stride * size_t(y);
    image->tpixels[y] = reinterpret_cast<int*>(row);
  }
  return image;
}

void FreeGdImage(void* handle, size_t canary, bool hostThreads) {
  auto* image = static_cast<gdImagePtr>(handle);
  if (!image) return;
  auto* rows = reinterpret_cast<uint8_t*>(image->tpixels[0]);
  FreePixels(rows, RowStride(image->sx, canary) * size_t(image->sy) - canary, canary, true, hostThreads);
  free(image->tpixels);
  free(image);
}

int** GdRows(void* image) { return static_cast<gdImagePtr>(image)->tpixels; }

}  // namespace detail
}  // namespace standin
#endif
