// A Mac desktop host's pictures are CoreGraphics bitmap contexts. The
// stand-in makes real ones on macOS, over its own pixel memory, so that the
// canaries and the guard page behind a picture still catch a write past it;
// elsewhere there is no CoreGraphics and none are made. CoreGraphics stays
// behind this file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace standin {
namespace detail {

// A context drawing into data (which stays the caller's): device RGB, 8 bits
// a component, 32 a pixel, in the layout bitmapInfo names (CGBitmapInfo:
// alpha info and byte order). Null where CoreGraphics refuses the layout, or
// where there is no CoreGraphics.
void* NewBitmapContext(uint8_t* data, size_t width, size_t height, size_t bytesPerRow, uint32_t bitmapInfo);
// Releases the context (CGContextRelease); null is nothing.
void FreeBitmapContext(void* context);

// What CoreGraphics itself reports of a context, as a plugin reads it.
struct BitmapContextView {
  void* data = nullptr;
  size_t bitsPerPixel = 0, width = 0, height = 0, bytesPerRow = 0;
  uint32_t bitmapInfo = 0;
};
// False where there is no CoreGraphics.
bool ViewBitmapContext(void* context, BitmapContextView* view);

}  // namespace detail
}  // namespace standin
