// What a PNG's header says about its image data: how many bytes the
// inflated, still filtered image has, and the longest IDAT chunk libpng
// reads without complaint.
#pragma once

#include <png.h>

#include <cstddef>
#include <cstdint>

struct PngHeader {
  uint32_t Width, Height;
  uint8_t BitDepth, ColorType, Interlace;
};

// The 13 data bytes of IHDR; false where they do not describe an image PNG
// allows (libpng refuses those before any image data).
bool ParseHeader(const unsigned char* data, PngHeader* header);
// The filter bytes and rows of every pass.
uint64_t FilteredImageBytes(const PngHeader& header);
// libpng 1.6's bound on an IDAT chunk's length (png_check_chunk_length),
// computed as libpng computes it on this target, for a read whose chunk
// cap is `chunkCap` (png_get_chunk_malloc_max; 0 for none).
png_alloc_size_t ImageDataChunkLimit(const PngHeader& header, png_alloc_size_t chunkCap);
