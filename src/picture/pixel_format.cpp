/*
 * Turns a pixel format code into channel positions, the kind of alpha and the fourth byte of an
 * opaque pixel. Little-endian codes are derived from the plain ones.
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
  const int32_t alphaInfo = pixelFormat & ~kPixelByteOrder32Little;
  // Only alpha infos 1 to 6 are reversed; 0x2008 falls through to the default. The recursive call
  // has the flag removed, so it goes one level deep.
  if ((pixelFormat & kPixelByteOrder32Little) != 0 && alphaInfo >= kPixelPremultipliedLast &&
      alphaInfo <= kPixelNoneSkipFirst) {
    // The bitmap's 32-bit word stored little-endian: its bytes reversed.
    PixelLayout l = LayoutOfFormat(alphaInfo);
    // For 0x2002, A R G B with red at 1 and alpha at 0 becomes B G R A: red 2, green 1, blue 0,
    // fourth 3.
    l.red = uint8_t(3 - l.red), l.green = uint8_t(3 - l.green), l.blue = uint8_t(3 - l.blue);
    l.fourth = uint8_t(3 - l.fourth);
    return l;
  }
  switch (pixelFormat) {
    case kPixelPremultipliedLast: return {0, 1, 2, 3, AlphaKind::Premultiplied, 255};
    case kPixelPremultipliedFirst: return {1, 2, 3, 0, AlphaKind::Premultiplied, 255};
    case kPixelFirst:
    case kPixelNoneSkipFirst: return {1, 2, 3, 0, AlphaKind::None, 255};
    case kPixelHostRaster:
      // An int 0xAARRGGBB in memory: B G R A on little-endian targets.
      if (kBigEndian) return {1, 2, 3, 0, AlphaKind::Gd, 0};
      return {2, 1, 0, 3, AlphaKind::Gd, 0};
    case kPixelNativeARGB:
      if (kBigEndian) return {1, 2, 3, 0, AlphaKind::Premultiplied, 255};
      return {2, 1, 0, 3, AlphaKind::Premultiplied, 255};
    case kPixelNativeXRGB:
      if (kBigEndian) return {1, 2, 3, 0, AlphaKind::None, 255};
      return {2, 1, 0, 3, AlphaKind::None, 255};
    case kPixelPremultipliedBGRA: return {2, 1, 0, 3, AlphaKind::Premultiplied, 255};
    // Codes 3 and 5 land here too.
    default: return {0, 1, 2, 3, AlphaKind::None, 255};
  }
}
