// What image data can hold: the filtered size an image needs, and the most a
// deflate stream of a given size can inflate to. A file whose image data
// cannot fill its header's image cannot be a complete image, whatever the
// data say.
#pragma once

#include <cstdint>

// Deflate's best ratio is 1032:1 (a 258-byte match in two bits). The slack
// covers a stream's first literals and block headers.
constexpr uint64_t kMaxInflateRatio = 1032;
constexpr uint64_t kInflateSlack = 64 * 1024;

// The most bytes `compressed` bytes of deflate data (zlib or raw) inflate to;
// saturates.
uint64_t MostInflated(uint64_t compressed);

// Filtered image data (a filter byte per row) of a width x height image of
// this bit depth and PNG colour type, Adam7 passes included; saturates
// instead of overflowing. 0 for an empty image.
uint64_t FilteredImageBytes(uint64_t width, uint64_t height, int depth, int colorType, bool interlaced);

// The same for the 13 data bytes of an IHDR chunk.
uint64_t ImageDataLimit(const unsigned char* header);
