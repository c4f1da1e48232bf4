// Whole rows in and out of a locked picture, for every pixel format code.
// The loops resolve the layout once a row and move whole pixels as 32-bit
// words where the layout is fixed, so they compile to a few vector
// instructions per pixel.
#include <cstring>

#include "picture/editor.h"
#include "platform/os.h"

namespace {

// A pixel as a 32-bit word whose bits 8k to 8k + 7 hold its byte k, whatever
// the machine's byte order.
inline uint32_t LoadPixel(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (kBigEndian) v = __builtin_bswap32(v);
  return v;
}
inline void StorePixel(uint8_t* p, uint32_t v) {
  if constexpr (kBigEndian) v = __builtin_bswap32(v);
  std::memcpy(p, &v, 4);
}
constexpr uint32_t Byte(uint32_t v, int k) { return (v >> (8 * k)) & 0xFF; }

// The byte positions of each shape: red, green, blue, the fourth byte.
template <Shape S>
struct Positions {
  static constexpr int red = kShapePositions[int(S)][0], green = kShapePositions[int(S)][1],
                       blue = kShapePositions[int(S)][2], fourth = kShapePositions[int(S)][3];
};

// Decoded R G B A bytes stored as SetPixel(red, green, blue) stores them;
// FromRed and FromBlue pick the decoded bytes that become red and blue.
template <Shape S, uint8_t Fill, int FromRed, int FromBlue>
void StoreColors(uint8_t* __restrict out, const uint8_t* __restrict in, int32_t count) {
  using P = Positions<S>;
  for (int32_t x = 0; x < count; ++x, in += 4, out += 4) {
    uint32_t v = LoadPixel(in);
    StorePixel(out, Byte(v, FromRed) << (8 * P::red) | Byte(v, 1) << (8 * P::green) |
                        Byte(v, FromBlue) << (8 * P::blue) | uint32_t(Fill) << (8 * P::fourth));
  }
}

// Mask pixels SetPixel(v, v, v) with v = 255 - alpha.
template <Shape S, uint8_t Fill>
void StoreMask(uint8_t* __restrict out, const uint8_t* __restrict in, int32_t count) {
  constexpr int kFourth = Positions<S>::fourth;
  constexpr uint32_t kChannels = ~(uint32_t(0xFF) << (8 * kFourth));
  for (int32_t x = 0; x < count; ++x, in += 4, out += 4) {
    uint32_t v = ~LoadPixel(in) >> 24;  // 255 - alpha
    StorePixel(out, ((v | v << 8 | v << 16 | v << 24) & kChannels) | uint32_t(Fill) << (8 * kFourth));
  }
}

// The store compiled for the layout's shape and opaque byte: every shape
// has its case (-Wswitch).
template <int FromRed, int FromBlue, Shape S>
void StoreColorsOf(const PixelLayout& l, uint8_t* out, const uint8_t* in, int32_t count) {
  if (l.opaque == 0) return StoreColors<S, 0, FromRed, FromBlue>(out, in, count);
  return StoreColors<S, 255, FromRed, FromBlue>(out, in, count);
}

template <int FromRed, int FromBlue>
void StoreColorPixels(const PixelLayout& l, uint8_t* out, const uint8_t* in, int32_t count) {
  switch (l.shape) {
    case Shape::RGBx: return StoreColorsOf<FromRed, FromBlue, Shape::RGBx>(l, out, in, count);
    case Shape::xRGB: return StoreColorsOf<FromRed, FromBlue, Shape::xRGB>(l, out, in, count);
    case Shape::BGRx: return StoreColorsOf<FromRed, FromBlue, Shape::BGRx>(l, out, in, count);
    case Shape::xBGR: return StoreColorsOf<FromRed, FromBlue, Shape::xBGR>(l, out, in, count);
  }
}

template <Shape S>
void StoreMaskOf(const PixelLayout& l, uint8_t* out, const uint8_t* in, int32_t count) {
  if (l.opaque == 0) return StoreMask<S, 0>(out, in, count);
  return StoreMask<S, 255>(out, in, count);
}

// Alpha of a pixel's fourth byte, 0 clear to 255 opaque.
inline uint8_t AlphaOf(AlphaKind kind, uint8_t fourth) {
  switch (kind) {
    case AlphaKind::Gd7: {
      uint32_t a = fourth > kGdAlphaMaxByte ? kGdAlphaMaxByte : fourth;
      return static_cast<uint8_t>(255 - ((a << 1) + (a >> 6)));  // 127 -> 0, 0 -> 255
    }
    case AlphaKind::Premultiplied:
    case AlphaKind::Straight: return fourth;
    case AlphaKind::None: return 255;
  }
  return 255;
}

// c * 255 / a, rounded; 0 where a is 0; never above 255.
inline uint8_t Unpremultiply(uint8_t c, uint8_t a) {
  if (a == 0) return 0;
  uint32_t v = (uint32_t(c) * 255 + a / 2) / a;
  return static_cast<uint8_t>(v > 255 ? 255 : v);
}

inline uint8_t Premultiply(uint8_t c, uint8_t a) {
  return static_cast<uint8_t>((uint32_t(c) * a + 127) / 255);
}

}  // namespace

void PictureEditor::ReadRowRGB(int32_t y, uint8_t* out, int32_t count) const {
  const uint8_t* pixel = RowAddress(y);
  const PixelLayout l = layout_;
  if (!hasAlphaChannel || l.alpha != AlphaKind::Premultiplied) {
    for (int32_t x = 0; x < count; x++, pixel += 4, out += 3) {
      out[0] = pixel[l.red];
      out[1] = pixel[l.green];
      out[2] = pixel[l.blue];
    }
    return;
  }
  for (int32_t x = 0; x < count; x++, pixel += 4, out += 3) {
    uint8_t a = pixel[l.fourth];
    out[0] = Unpremultiply(pixel[l.red], a);
    out[1] = Unpremultiply(pixel[l.green], a);
    out[2] = Unpremultiply(pixel[l.blue], a);
  }
}

void PictureEditor::ReadRowRGBA(int32_t y, uint8_t* out, int32_t count, bool ownAlpha) const {
  const uint8_t* pixel = RowAddress(y);
  const PixelLayout l = layout_;
  if (!hasAlphaChannel || !ownAlpha) {
    for (int32_t x = 0; x < count; x++, pixel += 4, out += 4) {
      out[0] = pixel[l.red];
      out[1] = pixel[l.green];
      out[2] = pixel[l.blue];
      out[3] = 255;
    }
    return;
  }
  const bool premultiplied = l.alpha == AlphaKind::Premultiplied;
  for (int32_t x = 0; x < count; x++, pixel += 4, out += 4) {
    uint8_t a = AlphaOf(l.alpha, pixel[l.fourth]);
    if (premultiplied) {
      out[0] = Unpremultiply(pixel[l.red], a);
      out[1] = Unpremultiply(pixel[l.green], a);
      out[2] = Unpremultiply(pixel[l.blue], a);
    } else {  // straight alpha, libgd's included: the colours as stored
      out[0] = pixel[l.red];
      out[1] = pixel[l.green];
      out[2] = pixel[l.blue];
    }
    out[3] = a;
  }
}

void PictureEditor::ReadMaskAlpha(int32_t y, uint8_t* alpha, int32_t count, int32_t stride) const {
  const uint8_t* pixel = RowAddress(y) + layout_.red;
  for (int32_t x = 0; x < count; x++, pixel += 4, alpha += stride) {
    *alpha = static_cast<uint8_t>(255 - *pixel);
  }
}

void PictureEditor::WriteRowRGB(int32_t y, const uint8_t* rgba, int32_t count, bool swapRB) {
  if (swapRB) {
    StoreColorPixels<2, 0>(layout_, RowAddress(y), rgba, count);
  } else {
    StoreColorPixels<0, 2>(layout_, RowAddress(y), rgba, count);
  }
}

void PictureEditor::WriteMaskRow(int32_t y, const uint8_t* rgba, int32_t count) {
  uint8_t* out = RowAddress(y);
  switch (layout_.shape) {
    case Shape::RGBx: return StoreMaskOf<Shape::RGBx>(layout_, out, rgba, count);
    case Shape::xRGB: return StoreMaskOf<Shape::xRGB>(layout_, out, rgba, count);
    case Shape::BGRx: return StoreMaskOf<Shape::BGRx>(layout_, out, rgba, count);
    case Shape::xBGR: return StoreMaskOf<Shape::xBGR>(layout_, out, rgba, count);
  }
}

// The fourth byte of a pixel of alpha a (0 clear to 255 opaque).
namespace {

inline uint8_t FourthOf(AlphaKind kind, uint8_t a, uint8_t opaque) {
  switch (kind) {
    case AlphaKind::Premultiplied:
    case AlphaKind::Straight: return a;
    case AlphaKind::Gd7: return static_cast<uint8_t>((255 - a) >> 1);  // libgd's 7 bits
    case AlphaKind::None: return opaque;
  }
  return opaque;
}

}  // namespace

void PictureEditor::WriteRowRGBA(int32_t y, const uint8_t* rgba, int32_t count) {
  if (!hasAlphaChannel) return WriteRowRGB(y, rgba, count, false);
  uint8_t* pixel = RowAddress(y);
  const PixelLayout l = layout_;
  const bool premultiplied = l.alpha == AlphaKind::Premultiplied;
  for (int32_t x = 0; x < count; x++, pixel += 4, rgba += 4) {
    const uint8_t a = rgba[3];
    pixel[l.red] = premultiplied ? Premultiply(rgba[0], a) : rgba[0];
    pixel[l.green] = premultiplied ? Premultiply(rgba[1], a) : rgba[1];
    pixel[l.blue] = premultiplied ? Premultiply(rgba[2], a) : rgba[2];
    pixel[l.fourth] = FourthOf(l.alpha, a, l.opaque);
  }
}
