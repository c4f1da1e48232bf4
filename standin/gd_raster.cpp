// libgd is linked statically: the stand-in needs only its image functions,
// and the shared library would bring some fifty others (image codecs, X11),
// several milliseconds of loading for every process that makes a console
// picture.
#if !defined(_WIN32)
#include "gd_raster.h"

#include <gd.h>

#include <cstring>

#include "pixel_memory.h"

namespace standin {
namespace detail {

namespace {

size_t RowStride(int width, size_t canary) { return size_t(width) * sizeof(int) + canary; }

}  // namespace

void* NewGdImage(int width, int height, const uint8_t* pixel, size_t canary, uint8_t canaryByte,
                 bool hostThreads) {
  // libgd's own image, made one pixel wide so that libgd does not clear
  // rows that are replaced at once (for a large picture that was most of
  // its making), then given the two fields gdImageCreateTrueColor(width,
  // height) sets from the width.
  gdImagePtr image = gdImageCreateTrueColor(1, height);
  if (!image) return nullptr;
  image->sx = width;
  image->cx2 = width - 1;
  // Its rows: one block, each row followed by its canary.
  const size_t rowBytes = size_t(width) * sizeof(int), stride = RowStride(width, canary);
  uint8_t* rows = NewPixels(stride * size_t(height) - canary, pixel, canary, canaryByte, true, hostThreads);
  if (!rows) {
    gdImageDestroy(image);
    return nullptr;
  }
  SetRowCanaries(rows, rowBytes, stride, size_t(height), canary, canaryByte);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = rows + stride * size_t(y);
    gdFree(image->tpixels[y]);
    image->tpixels[y] = reinterpret_cast<int*>(row);
  }
  return image;
}

void FreeGdImage(void* handle, size_t canary, bool hostThreads) {
  auto* image = static_cast<gdImagePtr>(handle);
  if (!image) return;
  auto* rows = reinterpret_cast<uint8_t*>(image->tpixels[0]);
  const size_t size = RowStride(image->sx, canary) * size_t(image->sy) - canary;
  // gdImageDestroy frees each row; these are the block's.
  for (int y = 0; y < image->sy; ++y) image->tpixels[y] = nullptr;
  gdImageDestroy(image);
  FreePixels(rows, size, canary, true, hostThreads);
}

int** GdRows(void* image) { return static_cast<gdImagePtr>(image)->tpixels; }

}  // namespace detail
}  // namespace standin
#endif
