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
// Passes of the image's data: 1, or Adam7's 7.
inline int PassCount(const PngHeader& header) { return header.Interlace ? 7 : 1; }
// Pixels a row and rows of pass `pass` (0 for an image without
// interlacing); both 0 for a pass that an image too small for it lacks.
void PassSize(const PngHeader& header, int pass, uint64_t* width, uint64_t* height);
// Bytes of one filtered row `width` pixels wide, the filter byte included.
uint64_t FilteredRowBytes(const PngHeader& header, uint64_t width);
// Bytes a pixel for the filters: at least 1 (the PNG standard's bpp).
unsigned FilterPixelBytes(const PngHeader& header);
// The longest IDAT chunk libpng 1.6 takes whatever its chunk cap
// (png_check_chunk_length's bound for the image, computed as libpng
// computes it on this target). A longer one is the cap's to judge, as it
// stands when libpng reads that chunk's header: the program may change it
// between rows.
png_alloc_size_t ImageDataChunkLimit(const PngHeader& header);
