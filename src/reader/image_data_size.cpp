/*
 * Turns the raw IHDR bytes into a checked PngHeader and derives pass, row, image and chunk sizes
 * from it. ParseHeader has to succeed first, because the size functions do not check the colour
 * type, depth or dimensions again. PassSize splits the image into passes, and the image total sums
 * their filtered rows.
 */
#include "reader/image_data_size.h"
#include "png/chunks.h"

namespace {

unsigned Channels(uint8_t colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_PALETTE: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    // 0 marks an unknown colour type, which ParseHeader rejects before it asks DepthFits.
    default: return 0;
  }
}

bool DepthFits(uint8_t colorType, uint8_t depth) {
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case PNG_COLOR_TYPE_PALETTE: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    default: return depth == 8 || depth == 16;
  }
}

uint64_t RowBytes(const PngHeader& h, uint64_t width) {
  // Rounds bits up to whole bytes: 10 one-bit pixels give 17 / 8 = 2.
  return (width * Channels(h.ColorType) * h.BitDepth + 7) / 8;
}

}  // namespace

// Reads 13 bytes, and leaves *header untouched on failure.
bool ParseHeader(const unsigned char* data, PngHeader* header) {
  PngHeader h;
  h.Width = ReadBigEndian32(data);
  h.Height = ReadBigEndian32(data + 4);
  h.BitDepth = data[8];
  h.ColorType = data[9];
  h.Interlace = data[12];
  if (h.Width == 0 || h.Height == 0 || h.Width > PNG_UINT_31_MAX || h.Height > PNG_UINT_31_MAX) return false;
  if (Channels(h.ColorType) == 0 || !DepthFits(h.ColorType, h.BitDepth)) return false;
  if (data[10] != 0 || data[11] != 0 || h.Interlace > 1) return false;
  *header = h;
  return true;
}

void PassSize(const PngHeader& h, int pass, uint64_t* width, uint64_t* height) {
  if (!h.Interlace) {
    *width = h.Width;
    *height = h.Height;
    return;
  }
  // Adam7: each pass's first column and row, and its steps.
  static const unsigned kStart[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
  static const unsigned kStep[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
  *width = h.Width > kStart[pass][0] ? (h.Width - kStart[pass][0] + kStep[pass][0] - 1) / kStep[pass][0] : 0;
  *height =
      h.Height > kStart[pass][1] ? (h.Height - kStart[pass][1] + kStep[pass][1] - 1) / kStep[pass][1] : 0;
  // A pass without columns has no rows either, so no filter bytes may be counted. A 3 x 3 image
  // gives pass 1 width 0 but height 1 before this line.
  if (*width == 0 || *height == 0) *width = *height = 0;
}

uint64_t FilteredRowBytes(const PngHeader& h, uint64_t width) { return 1 + RowBytes(h, width); }

unsigned FilterPixelBytes(const PngHeader& h) {
  const unsigned bits = Channels(h.ColorType) * h.BitDepth;
  // From 8 bits up the division is exact, since depths below 8 come only with one channel: 16-bit
  // RGB gives 48 / 8 = 6.
  return bits < 8 ? 1 : bits / 8;
}

uint64_t FilteredImageBytes(const PngHeader& h) {
  uint64_t total = 0;
  for (int pass = 0; pass < PassCount(h); ++pass) {
    uint64_t width, height;
    PassSize(h, pass, &width, &height);
    total += height * FilteredRowBytes(h, width);
  }
  return total;
}

// libpng's own arithmetic, in its own types: size_t may wrap on 32-bit
// targets, and the bound must wrap with it.
png_alloc_size_t ImageDataChunkLimit(const PngHeader& h) {
  png_alloc_size_t idat_limit = PNG_UINT_31_MAX;
  size_t row_factor =
      static_cast<size_t>(h.Width) * static_cast<size_t>(Channels(h.ColorType)) * (h.BitDepth > 8 ? 2 : 1) +
      1 + (h.Interlace ? 6 : 0);
  // Dividing first tells whether the product would exceed 32 bits.
  if (h.Height > PNG_UINT_32_MAX / row_factor)
    idat_limit = PNG_UINT_31_MAX;
  else
    idat_limit = h.Height * row_factor;
  row_factor = row_factor > 32566 ? 32566 : row_factor;
  // For 100 x 100 8-bit RGB, row_factor is 301 and the product 30100, so this adds 6 + 5 * 101 =
  // 511, giving 30611.
  idat_limit += 6 + 5 * (idat_limit / row_factor + 1);
  return idat_limit < PNG_UINT_31_MAX ? idat_limit : PNG_UINT_31_MAX;
}
