// Console and web pictures are libgd's own true-colour images; libgd stays
// behind this file so a build without it can put a struct of the same
// layout here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace standin {
namespace detail {

// A new true-colour image (gdImageCreateTrueColor) filled as a whole with
// one pixel word (pixel, its 4 bytes in memory), or all zero bytes (opaque
// black) when pixel is null, whose rows are replaced by rows of width * 4
// bytes each followed by canary bytes of canaryByte. Null when it cannot be
// made. hostThreads as for NewPixels.
void* NewGdImage(int width, int height, const uint8_t* pixel, size_t canary, uint8_t canaryByte,
                 bool hostThreads);
void FreeGdImage(void* image, size_t canary, bool hostThreads);  // canary and hostThreads as made
// The image's row table (tpixels) as seen through libgd's own struct.
int** GdRows(void* image);

// libgd's pixel word 0xAARRGGBB with its 7-bit alpha (0 opaque, 127 clear).
inline int GdPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha7) {
  return static_cast<int>(uint32_t(alpha7) << 24 | uint32_t(red) << 16 | uint32_t(green) << 8 | blue);
}

}  // namespace detail
}  // namespace standin
