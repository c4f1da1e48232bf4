// The zlib settings libpng 1.6 compresses image data with, and the stream
// header it writes, so the plugin's own compression of the same rows gives
// libpng's stream (one thread) or one of the same kind (several).
#pragma once

#include <cstddef>
#include <cstdint>

struct DeflateSettings {
  int level;  // 0 to 9 (libpng's default, -1, is zlib's 6)
  int memLevel;
  int windowBits;  // 9 to 15
  int strategy;
};

// libpng's measure of the image data (png_image_size): its filtered bytes
// (dataBytes, the passes' rows for Adam7) below 32768 row bytes and rows,
// 0xffffffff beyond. Without dataBytes, those of an image without
// interlacing.
uint64_t LibpngImageDataSize(size_t rowBytes, uint32_t height, uint64_t dataBytes);
uint64_t LibpngImageDataSize(size_t rowBytes, uint32_t height);

// What png_deflate_claim passes to deflateInit2 for image data: the level
// set (negative for libpng's default), memory level 8, the window narrowed
// to the data size, Z_FILTERED unless the selection is no filtering. libpng
// keeps its defaults for the memory level, window and strategy as long as
// nobody calls png_set_compression_mem_level, _window_bits or _strategy;
// the writer calls none of them. False for a level zlib refuses.
bool IdatDeflateSettings(int level, unsigned filterSelection, uint64_t dataSize, DeflateSettings* out);

// The two header bytes zlib starts a stream with for these settings.
void ZlibStreamHeader(const DeflateSettings& settings, uint8_t header[2]);

// libpng's correction of the first IDAT's stream header: for small images
// it states the smallest window the data needs.
void OptimizeStreamHeader(uint8_t header[2], uint64_t dataSize);
