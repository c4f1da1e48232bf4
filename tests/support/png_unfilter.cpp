/*
 * Recovers the plain row bytes of a PNG with zlib alone, as a path independent of libpng.
 * ImageDataStream joins the IDAT data, Inflate expands a stream of unknown size, and Unfilter
 * expands one of known size and undoes the row filters. Unfilter reads the data as a single pass,
 * so its sizes must be those of a non-interlaced image.
 */
#include "png_unfilter.h"

#include <zlib.h>

#include <cstdlib>

#include "png_chunks.h"

namespace pngtest {

std::vector<uint8_t> ImageDataStream(const std::string& png) {
  std::vector<uint8_t> stream;
  for (const Chunk& c : Chunks(png)) {
    if (c.type == "IDAT") stream.insert(stream.end(), c.data.begin(), c.data.end());
  }
  return stream;
}

bool Inflate(const std::vector<uint8_t>& stream, std::vector<uint8_t>* out) {
  out->clear();
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return false;
  zs.next_in = const_cast<Bytef*>(stream.data());
  zs.avail_in = static_cast<uInt>(stream.size());
  uint8_t buffer[16384];
  int ret;
  // Runs until inflate reports something other than progress: the end of the stream, bad data or
  // exhausted input.
  do {
    zs.next_out = buffer;
    zs.avail_out = sizeof buffer;
    ret = inflate(&zs, Z_NO_FLUSH);
    out->insert(out->end(), buffer, buffer + (sizeof buffer - zs.avail_out));
  } while (ret == Z_OK);
  // Bytes left over after the stream's end also count as failure, though out keeps what was
  // inflated.
  bool whole = ret == Z_STREAM_END && zs.avail_in == 0;
  inflateEnd(&zs);
  return whole;
}

bool Unfilter(const std::vector<uint8_t>& stream, size_t rowBytes, unsigned bpp, uint32_t height,
              std::vector<std::vector<uint8_t>>* rows) {
  const size_t filtered = rowBytes + 1;
  // With one spare byte, data that is too long shows up as a wrong produced count.
  std::vector<uint8_t> raw(filtered * height + 1);
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return false;
  zs.next_in = const_cast<Bytef*>(stream.data());
  zs.avail_in = static_cast<uInt>(stream.size());
  zs.next_out = raw.data();
  zs.avail_out = static_cast<uInt>(raw.size());
  int ret = inflate(&zs, Z_FINISH);
  size_t produced = raw.size() - zs.avail_out;
  bool whole = ret == Z_STREAM_END && zs.avail_in == 0 && produced == filtered * height;
  inflateEnd(&zs);
  if (!whole) return false;

  rows->assign(height, std::vector<uint8_t>(rowBytes));
  std::vector<uint8_t> zero(rowBytes, 0);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* in = raw.data() + y * filtered;
    // The row above the first counts as zeros.
    const uint8_t* up = y ? (*rows)[y - 1].data() : zero.data();
    uint8_t* out = (*rows)[y].data();
    for (size_t i = 0; i < rowBytes; ++i) {
      // Left, above and upper left come from bytes already restored, so rows must run downwards
      // and bytes left to right.
      int a = i >= bpp ? out[i - bpp] : 0;
      int b = up[i];
      int c = i >= bpp ? up[i - bpp] : 0;
      int predicted;
      switch (in[0]) {
        case 0: predicted = 0; break;
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        case 3: predicted = (a + b) / 2; break;
        case 4: {
          int p = a + b - c;
          int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          // Takes the neighbour nearest to p, with ties going to a, then b. For a = 10, b = 20, c
          // = 12, p is 18 and the distances are 8, 2 and 6, so b is chosen.
          predicted = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
          break;
        }
        default: return false;
      }
      // The sum wraps modulo 256, as the filters require: 200 + 100 gives 44.
      out[i] = static_cast<uint8_t>(in[1 + i] + predicted);
    }
  }
  return true;
}

}  // namespace pngtest
