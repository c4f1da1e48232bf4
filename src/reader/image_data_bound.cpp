/*
 * Computes, in saturating 64-bit arithmetic, both sides of one comparison: what an image needs and
 * what its compressed data could yield. Oversized dimensions therefore end at the largest value
 * and cannot wrap to a small need.
 */
#include "reader/image_data_bound.h"

#include "host/checked_size.h"
#include "png/chunks.h"

namespace {}  // namespace

uint64_t MostInflated(uint64_t compressed) {
  return SaturatingAdd(SaturatingMultiply(compressed, kMaxInflateRatio), kInflateSlack);
}

uint64_t FilteredImageBytes(uint64_t width, uint64_t height, int depth, int colorType, bool interlaced) {
  // Clamped to 1..16, so an odd depth still gives a nonzero, bounded pixel size: 0 counts as 1.
  uint64_t bits = depth <= 0 ? 1 : depth > 16 ? 16 : uint64_t(depth);
  switch (colorType) {
    case 0:
    case 3: break;
    case 2: bits *= 3; break;
    case 4: bits *= 2; break;
    default: bits *= 4; break;  // RGBA, and the largest for types libpng refuses
  }
  // A row is its filter byte plus whole bytes of pixels.
  auto rows = [bits](uint64_t w, uint64_t h) {
    uint64_t rowBytes = SaturatingAdd(SaturatingMultiply(w, bits), 7) / 8;
    return SaturatingMultiply(h, SaturatingAdd(rowBytes, 1));
  };
  if (width == 0 || height == 0) return 0;
  if (!interlaced) return rows(width, height);
  static const uint64_t x0[7] = {0, 4, 0, 2, 0, 1, 0}, dx[7] = {8, 8, 4, 4, 2, 2, 1};
  static const uint64_t y0[7] = {0, 0, 4, 0, 2, 0, 1}, dy[7] = {8, 8, 8, 4, 4, 2, 2};
  uint64_t total = 0;
  for (int pass = 0; pass < 7; ++pass) {
    // Rounds up; the comparison keeps the unsigned subtraction from wrapping. Width 5 in pass 1:
    // (5 - 4 + 8 - 1) / 8 = 1 column.
    uint64_t w = width > x0[pass] ? (width - x0[pass] + dx[pass] - 1) / dx[pass] : 0;
    uint64_t h = height > y0[pass] ? (height - y0[pass] + dy[pass] - 1) / dy[pass] : 0;
    if (w && h) total = SaturatingAdd(total, rows(w, h));
  }
  return total;
}

uint64_t ImageDataLimit(const unsigned char* header) {
  return FilteredImageBytes(ReadBigEndian32(header), ReadBigEndian32(header + 4), header[8], header[9],
                            header[12] != 0);
}
