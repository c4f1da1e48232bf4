// CgBI data (a "CgBI" chunk, image data as raw deflate without the zlib
// header and Adler-32) into a standard PNG.
#pragma once

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pngzux/abi.h"

// The largest image a conversion takes: the reader's MaxWidth and MaxHeight,
// libpng's own limits until the program sets them.
struct CgbiLimits {
  uint32_t maxWidth;
  uint32_t maxHeight;
};
constexpr CgbiLimits kLibpngLimits{PNG_USER_WIDTH_MAX, PNG_USER_HEIGHT_MAX};

// Converts the bytes into a standard PNG: every "CgBI" chunk dropped, the
// image data re-compressed into one zlib stream across the IDAT chunks, every
// other chunk copied byte for byte with its CRC. False (png untouched) when
// the data are not PNG chunks, the raw stream is broken, the image data
// inflate to more than the header allows, the header is wider or taller than
// the limits, or memory runs out. Reads no byte outside data[0, count).
bool ConvertCgBIData(const unsigned char* data, size_t count, std::vector<unsigned char>* png,
                     const CgbiLimits& limits = kLibpngLimits);

// The same on a host string: a new raw-bytes string holding the standard PNG
// (one reference for the caller), or null when it cannot be converted.
REALstring ConvertCgBI(REALstring data, const CgbiLimits& limits = kLibpngLimits);
