// Where each channel of a locked picture's 4-byte pixels sits, for every
// pixel format code the editors hand out. The only table of channel
// positions: the row converters and GetPixel/SetPixel read it.
#pragma once

#include <cstdint>

// Pixel format codes: bitmap-context alpha info 1-6 (alone for the default
// and 32-bit big-endian byte orders, with kPixelByteOrder32Little for
// 32-bit little-endian, which reverses the four bytes), or the other hosts'.
enum : int32_t {
  kPixelPremultipliedLast = 1,   // R G B A
  kPixelPremultipliedFirst = 2,  // A R G B
  kPixelLast = 3,                // R G B x
  kPixelFirst = 4,               // x R G B
  kPixelNoneSkipLast = 5,        // R G B x
  kPixelNoneSkipFirst = 6,       // x R G B
  kPixelHostRaster = 8,          // libgd int 0xAARRGGBB, native-endian
  kPixelNativeARGB = 12,         // cairo ARGB32: premultiplied 0xAARRGGBB word
  kPixelNativeXRGB = 13,         // cairo RGB24: the same word, top byte unused
  kPixelPremultipliedBGRA = 14,  // Direct2D: B G R A bytes
  kPixelByteOrder32Little = 0x2000,  // with 1-6: CoreGraphics' kCGBitmapByteOrder32Little
};

// What the fourth byte holds where a picture has an alpha channel.
enum class AlphaKind : uint8_t {
  None,           // nothing: it is never read
  Premultiplied,  // 0 clear to 255 opaque, colours multiplied by it
  Gd,             // libgd's 7 bits: 0 opaque to 127 clear
};

// The largest alpha of libgd's 7-bit scale (fully transparent).
constexpr uint8_t kGdAlphaMaxByte = 127;

struct PixelLayout {
  uint8_t red, green, blue, fourth;  // byte positions within the pixel
  AlphaKind alpha;
  uint8_t opaque;  // the fourth byte of an opaque pixel
};

// The layout of a code; an unknown code reads as RGBx.
PixelLayout LayoutOfFormat(int32_t pixelFormat);
