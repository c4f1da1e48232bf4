/*
 * Works out the zlib settings and stream header that libpng would use for the same image data. The
 * size from LibpngImageDataSize narrows the window in IdatDeflateSettings; ZlibStreamHeader
 * encodes the settings, and OptimizeStreamHeader may then state a smaller window in those bytes.
 */
#include "writer/deflate_settings.h"

#include <zlib.h>

uint64_t LibpngImageDataSize(size_t rowBytes, uint32_t height, uint64_t dataBytes) {
  return rowBytes < 32768 && height < 32768 ? dataBytes : 0xffffffffU;
}

uint64_t LibpngImageDataSize(size_t rowBytes, uint32_t height) {
  return LibpngImageDataSize(rowBytes, height, (static_cast<uint64_t>(rowBytes) + 1) * height);
}

bool IdatDeflateSettings(int level, unsigned filterSelection, uint64_t dataSize, DeflateSettings* out) {
  if (level < 0) level = Z_DEFAULT_COMPRESSION;
  if (level == Z_DEFAULT_COMPRESSION) level = 6;
  if (level > 9) return false;
  int windowBits = 15;
  if (dataSize <= 16384) {
    unsigned half = 1U << (windowBits - 1);
    // 1000 bytes need 1262 here, so the window shrinks from 15 bits to 11, which is 2048 bytes.
    while (dataSize + 262 <= half) {
      half >>= 1;
      --windowBits;
    }
  }
  // zlib itself widens a window of 8 to 9.
  if (windowBits < 9) windowBits = 9;
  // PNG_FILTER_NONE is the flag 0x08.
  out->level = level;
  out->memLevel = 8;
  out->windowBits = windowBits;
  out->strategy = filterSelection != 0x08 ? Z_FILTERED : Z_DEFAULT_STRATEGY;
  return true;
}

void ZlibStreamHeader(const DeflateSettings& s, uint8_t header[2]) {
  unsigned value = (Z_DEFLATED + ((s.windowBits - 8) << 4)) << 8;
  unsigned levelFlags;
  if (s.strategy >= Z_HUFFMAN_ONLY || s.level < 2)
    levelFlags = 0;
  else if (s.level < 6)
    levelFlags = 1;
  else if (s.level == 6)
    levelFlags = 2;
  else
    levelFlags = 3;
  value |= levelFlags << 6;
  // Makes the 16-bit header a multiple of 31, as zlib requires: level 6 with window 15 gives
  // 0x7880, then 0x789C.
  value += 31 - (value % 31);
  header[0] = static_cast<uint8_t>(value >> 8);
  header[1] = static_cast<uint8_t>(value);
}

void OptimizeStreamHeader(uint8_t header[2], uint64_t dataSize) {
  if (dataSize > 16384) return;
  unsigned cmf = header[0];
  if ((cmf & 0x0f) != 8 || (cmf & 0xf0) > 0x70) return;
  unsigned cinfo = cmf >> 4;
  unsigned half = 1U << (cinfo + 7);
  if (dataSize > half) return;
  // For 1000 bytes cinfo falls from 7 to 2, a window of 1024.
  do {
    half >>= 1;
    --cinfo;
  } while (cinfo > 0 && dataSize <= half);
  cmf = (cmf & 0x0f) | (cinfo << 4);
  header[0] = static_cast<uint8_t>(cmf);
  // Keeps the level and dictionary bits; the check bits must be redone because cmf changed.
  unsigned flg = header[1] & 0xe0;
  flg += 0x1f - ((cmf << 8) + flg) % 0x1f;
  header[1] = static_cast<uint8_t>(flg);
}
