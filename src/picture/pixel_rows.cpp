// Whole rows in and out of a locked picture, for every pixel format code.
// The loops resolve the layout once a row and move whole pixels as 32-bit
// words where the layout is fixed, so they compile to a few vector
// instructions per pixel.
#include <cstring>

#include "picture/editor.h"

namespace {

// A pixel as a 32-bit word whose bits 8k to 8k + 7 hold its byte k, whatever
// the machine's byte order.
inline uint32_t LoadPixel(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap32(v);
#endif
  return v;
}
inline void StorePixel(uint8_t* p, uint32_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap32(v);
#endif
  std::memcpy(p, &v, 4);
}
constexpr uint32_t Byte(uint32_t v, int k) { return (v >> (8 * k)) & 0xFF; }

// Decoded R G B A bytes stored as SetPixel(red, green, blue) stores them;
// FromRed and FromBlue pick the decoded bytes that become red and blue.
template <int Red, int Green, int Blue, int Fourth, uint8_t Fill, int FromRed, int FromBlue>
void StoreColors(uint8_t* __restrict out, const uint8_t* __restrict in, int32_t count) {
  for (int32_t x = 0; x < count; ++x, in += 4, out += 4) {
    uint32_t v = LoadPixel(in);
    StorePixel(out, Byte(v, FromRed) << (8 * Red) | Byte(v, 1) << (8 * Green) |
                        Byte(v, FromBlue) << (8 * Blue) | uint32_t(Fill) << (8 * Fourth));
  }
}

// Mask pixels SetPixel(v, v, v) with v = 255 - alpha.
template <int Fourth, uint8_t Fill>
void StoreMask(uint8_t* __restrict out, const uint8_t* __restrict in, int32_t count) {
  constexpr uint32_t kChannels = ~(uint32_t(0xFF) << (8 * Fourth));
  for (int32_t x = 0; x < count; ++x, in += 4, out += 4) {
    uint32_t v = ~LoadPixel(in) >> 24;  // 255 - alpha
    StorePixel(out, ((v | v << 8 | v << 16 | v << 24) & kChannels) | uint32_t(Fill) << (8 * Fourth));
  }
}

// The four fixed layouts the stores are compiled for.
enum class Shape { ColorLast, ColorFirst, BGRA, ABGR };

Shape ShapeOf(const PixelLayout& l) {
  if (l.red == 2 && l.green == 1 && l.blue == 0) return Shape::BGRA;
  if (l.red == 3) return Shape::ABGR;
  if (l.red == 1) return Shape::ColorFirst;
  return Shape::ColorLast;
}

template <int FromRed, int FromBlue>
void StoreColorPixels(const PixelLayout& l, uint8_t* out, const uint8_t* in, int32_t count) {
  switch (ShapeOf(l)) {
    case Shape::BGRA:
      if (l.opaque == 0) return StoreColors<2, 1, 0, 3, 0, FromRed, FromBlue>(out, in, count);
      return StoreColors<2, 1, 0, 3, 255, FromRed, FromBlue>(out, in, count);
    case Shape::ColorFirst:
      if (l.opaque == 0) return StoreColors<1, 2, 3, 0, 0, FromRed, FromBlue>(out, in, count);
      return StoreColors<1, 2, 3, 0, 255, FromRed, FromBlue>(out, in, count);
    case Shape::ColorLast: return StoreColors<0, 1, 2, 3, 255, FromRed, FromBlue>(out, in, count);
    case Shape::ABGR: return StoreColors<3, 2, 1, 0, 255, FromRed, FromBlue>(out, in, count);
  }
}

// Alpha of a pixel's fourth byte, 0 clear to 255 opaque.
inline uint8_t AlphaOf(AlphaKind kind, uint8_t fourth) {
  if (kind == AlphaKind::Gd) {
    uint32_t a = fourth > kGdAlphaMaxByte ? kGdAlphaMaxByte : fourth;
    return static_cast<uint8_t>(255 - ((a << 1) + (a >> 6)));  // 127 -> 0, 0 -> 255
  }
  return fourth;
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
    } else {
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
  switch (ShapeOf(layout_)) {
    case Shape::BGRA:
      if (layout_.opaque == 0) return StoreMask<3, 0>(out, rgba, count);
      return StoreMask<3, 255>(out, rgba, count);
    case Shape::ColorFirst:
      if (layout_.opaque == 0) return StoreMask<0, 0>(out, rgba, count);
      return StoreMask<0, 255>(out, rgba, count);
    case Shape::ColorLast: return StoreMask<3, 255>(out, rgba, count);
    case Shape::ABGR: return StoreMask<0, 255>(out, rgba, count);
  }
}

void PictureEditor::WriteRowRGBA(int32_t y, const uint8_t* rgba, int32_t count) {
  if (!hasAlphaChannel) return WriteRowRGB(y, rgba, count, false);
  uint8_t* pixel = RowAddress(y);
  const PixelLayout l = layout_;
  for (int32_t x = 0; x < count; x++, pixel += 4, rgba += 4) {
    uint8_t a = rgba[3];
    if (l.alpha == AlphaKind::Premultiplied) {
      pixel[l.red] = Premultiply(rgba[0], a);
      pixel[l.green] = Premultiply(rgba[1], a);
      pixel[l.blue] = Premultiply(rgba[2], a);
      pixel[l.fourth] = a;
    } else {
      pixel[l.red] = rgba[0];
      pixel[l.green] = rgba[1];
      pixel[l.blue] = rgba[2];
      pixel[l.fourth] = static_cast<uint8_t>((255 - a) >> 1);  // libgd's 7 bits
    }
  }
}
