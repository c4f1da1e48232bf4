// CgBI data (a "CgBI" chunk, image data as raw deflate without the zlib
// header and Adler-32) into a standard PNG.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Converts the bytes into a standard PNG: every "CgBI" chunk dropped, the
// image data re-compressed into one zlib stream across the IDAT chunks, every
// other chunk copied byte for byte with its CRC. False (png untouched) when
// the data are not PNG chunks, the raw stream is broken, the image data
// inflate to more than the header allows, or memory runs out. Reads no byte
// outside data[0, count).
bool ConvertCgBIData(const unsigned char* data, size_t count, std::vector<unsigned char>* png);

// Filtered image data (a filter byte per row) that a PNG header of 13 bytes
// describes, Adam7 passes included; saturates instead of overflowing.
uint64_t ImageDataLimit(const unsigned char* header);
