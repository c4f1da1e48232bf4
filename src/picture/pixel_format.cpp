/*
 * Turns a pixel format code into byte positions, alpha kind and opaque fill byte with one
 * stateless switch. Codes defined as a 32-bit word choose their positions by kBigEndian, while
 * codes defined as a byte sequence have the same positions on every machine.
 */
#include "picture/pixel_format.h"

namespace {

constexpr bool kBigEndian =
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    true;
#else
    false;
#endif

}  // namespace

PixelLayout LayoutOfFormat(int32_t pixelFormat) {
  switch (pixelFormat) {
    case kPixelPremultipliedLast: return {0, 1, 2, 3, AlphaKind::Premultiplied, 255};
    case kPixelPremultipliedFirst: return {1, 2, 3, 0, AlphaKind::Premultiplied, 255};
    case kPixelFirst:
    case kPixelNoneSkipFirst: return {1, 2, 3, 0, AlphaKind::None, 255};
    case kPixelHostRaster:
      // An int 0xAARRGGBB in memory: B G R A on little-endian targets.
      if (kBigEndian) return {1, 2, 3, 0, AlphaKind::Gd, 0};
      // The last value is 0, not 255, because libgd counts alpha 0 as opaque; the row stores take
      // their fill byte from it.
      return {2, 1, 0, 3, AlphaKind::Gd, 0};
    case kPixelNativeARGB:
      if (kBigEndian) return {1, 2, 3, 0, AlphaKind::Premultiplied, 255};
      return {2, 1, 0, 3, AlphaKind::Premultiplied, 255};
    case kPixelNativeXRGB:
      if (kBigEndian) return {1, 2, 3, 0, AlphaKind::None, 255};
      return {2, 1, 0, 3, AlphaKind::None, 255};
    case kPixelPremultipliedBGRA: return {2, 1, 0, 3, AlphaKind::Premultiplied, 255};
    // Codes 3 and 5 have no case of their own and land here together with unknown codes.
    default: return {0, 1, 2, 3, AlphaKind::None, 255};
  }
}
