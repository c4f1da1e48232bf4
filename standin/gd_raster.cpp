#include "gd_raster.h"

#include <gd.h>

#include <cstdlib>
#include <cstring>

namespace standin {
namespace detail {

void* NewGdImage(int width, int height, size_t canary, uint8_t canaryByte) {
  gdImagePtr image = gdImageCreateTrueColor(width, height);
  if (!image) return nullptr;
  const size_t rowBytes = size_t(width) * sizeof(int);
  for (int y = 0; y < height; ++y) {
    // gdImageDestroy frees each row with gdFree, which is free().
    auto* row = static_cast<int*>(malloc(rowBytes + canary));
    if (!row) {
      gdImageDestroy(image);
      return nullptr;
    }
    for (int x = 0; x < width; ++x) row[x] = GdPixel(255, 255, 255, 0);
    memset(reinterpret_cast<uint8_t*>(row) + rowBytes, canaryByte, canary);
    gdFree(image->tpixels[y]);
    image->tpixels[y] = row;
  }
  return image;
}

void FreeGdImage(void* image) {
  if (image) gdImageDestroy(static_cast<gdImagePtr>(image));
}

int** GdRows(void* image) { return static_cast<gdImagePtr>(image)->tpixels; }

}  // namespace detail
}  // namespace standin
