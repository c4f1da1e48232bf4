// Every layout of 4-byte pixels a locked picture can have, one row each:
// where red, green, blue and the fourth byte sit, what the fourth byte
// holds, and the compiled store the row converters use. The only table of
// channel positions: the picture kinds (picture_kinds.h) map the host's
// codes to these formats, and the row converters and GetPixel/SetPixel read
// the layouts.
#pragma once

#include <cstdint>

// What the fourth byte holds where a picture has an alpha channel.
enum class AlphaKind : uint8_t {
  None,           // nothing: it is never read
  Premultiplied,  // 0 clear to 255 opaque, colours multiplied by it
  Straight,       // 0 clear to 255 opaque, colours as they are
  Gd7,            // libgd's 7 bits: 0 opaque to 127 clear
};

// The byte positions of red, green, blue and the fourth byte that the
// stores are compiled for.
enum class Shape : uint8_t { RGBx, xRGB, BGRx, xBGR };
// Each shape's positions of red, green, blue and the fourth byte.
inline constexpr uint8_t kShapePositions[4][4] = {{0, 1, 2, 3}, {1, 2, 3, 0}, {2, 1, 0, 3}, {3, 2, 1, 0}};

// Names give the bytes in memory, first byte first. Ordinal: the values
// mean nothing outside this table.
enum class PixelFormat : uint8_t {
  RgbaPremultiplied,
  ArgbPremultiplied,
  BgraPremultiplied,
  AbgrPremultiplied,
  RgbaStraight,
  ArgbStraight,
  BgraStraight,
  AbgrStraight,
  Rgbx,
  Xrgb,
  Bgrx,
  Xbgr,
  GdBgra,  // libgd's int 0xAARRGGBB on a little-endian machine
  GdArgb,  // the same on a big-endian one
};

// The largest alpha of libgd's 7-bit scale (fully transparent).
constexpr uint8_t kGdAlphaMaxByte = 127;

struct PixelLayout {
  uint8_t red, green, blue, fourth;  // byte positions within the pixel
  AlphaKind alpha;
  uint8_t opaque;  // the fourth byte of an opaque pixel
  Shape shape;
};

constexpr PixelLayout LayoutOf(PixelFormat format) {
  switch (format) {
    case PixelFormat::RgbaPremultiplied: return {0, 1, 2, 3, AlphaKind::Premultiplied, 255, Shape::RGBx};
    case PixelFormat::ArgbPremultiplied: return {1, 2, 3, 0, AlphaKind::Premultiplied, 255, Shape::xRGB};
    case PixelFormat::BgraPremultiplied: return {2, 1, 0, 3, AlphaKind::Premultiplied, 255, Shape::BGRx};
    case PixelFormat::AbgrPremultiplied: return {3, 2, 1, 0, AlphaKind::Premultiplied, 255, Shape::xBGR};
    case PixelFormat::RgbaStraight: return {0, 1, 2, 3, AlphaKind::Straight, 255, Shape::RGBx};
    case PixelFormat::ArgbStraight: return {1, 2, 3, 0, AlphaKind::Straight, 255, Shape::xRGB};
    case PixelFormat::BgraStraight: return {2, 1, 0, 3, AlphaKind::Straight, 255, Shape::BGRx};
    case PixelFormat::AbgrStraight: return {3, 2, 1, 0, AlphaKind::Straight, 255, Shape::xBGR};
    case PixelFormat::Rgbx: return {0, 1, 2, 3, AlphaKind::None, 255, Shape::RGBx};
    case PixelFormat::Xrgb: return {1, 2, 3, 0, AlphaKind::None, 255, Shape::xRGB};
    case PixelFormat::Bgrx: return {2, 1, 0, 3, AlphaKind::None, 255, Shape::BGRx};
    case PixelFormat::Xbgr: return {3, 2, 1, 0, AlphaKind::None, 255, Shape::xBGR};
    case PixelFormat::GdBgra: return {2, 1, 0, 3, AlphaKind::Gd7, 0, Shape::BGRx};
    case PixelFormat::GdArgb: return {1, 2, 3, 0, AlphaKind::Gd7, 0, Shape::xRGB};
  }
  return {0, 1, 2, 3, AlphaKind::None, 255, Shape::RGBx};  // not reached: every format has its row
}

// Each row's shape is the one its byte positions make.
constexpr bool ShapesAgree() {
  for (int f = 0; f <= int(PixelFormat::GdArgb); ++f) {
    const PixelLayout l = LayoutOf(PixelFormat(f));
    const uint8_t* p = kShapePositions[int(l.shape)];
    if (l.red != p[0] || l.green != p[1] || l.blue != p[2] || l.fourth != p[3]) return false;
  }
  return true;
}
static_assert(ShapesAgree(), "a pixel format's shape is its byte positions");

// The format whose 32-bit word is stored with its bytes reversed.
constexpr PixelFormat Reversed(PixelFormat format) {
  switch (format) {
    case PixelFormat::RgbaPremultiplied: return PixelFormat::AbgrPremultiplied;
    case PixelFormat::ArgbPremultiplied: return PixelFormat::BgraPremultiplied;
    case PixelFormat::BgraPremultiplied: return PixelFormat::ArgbPremultiplied;
    case PixelFormat::AbgrPremultiplied: return PixelFormat::RgbaPremultiplied;
    case PixelFormat::RgbaStraight: return PixelFormat::AbgrStraight;
    case PixelFormat::ArgbStraight: return PixelFormat::BgraStraight;
    case PixelFormat::BgraStraight: return PixelFormat::ArgbStraight;
    case PixelFormat::AbgrStraight: return PixelFormat::RgbaStraight;
    case PixelFormat::Rgbx: return PixelFormat::Xbgr;
    case PixelFormat::Xrgb: return PixelFormat::Bgrx;
    case PixelFormat::Bgrx: return PixelFormat::Xrgb;
    case PixelFormat::Xbgr: return PixelFormat::Rgbx;
    case PixelFormat::GdBgra: return PixelFormat::GdArgb;
    case PixelFormat::GdArgb: return PixelFormat::GdBgra;
  }
  return format;
}
