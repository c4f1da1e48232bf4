// A decoder of image data that shares no code with libpng: zlib's inflate
// and an unfilter of our own, for checking the writer's own compression
// against a second reading besides libpng's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pngtest {

// The zlib stream of all IDAT chunks of a PNG, in order.
std::vector<uint8_t> ImageDataStream(const std::string& png);

// The bytes of a whole zlib stream (header and Adler-32 checked); false
// when it is damaged, ends early or has bytes after its end.
bool Inflate(const std::vector<uint8_t>& stream, std::vector<uint8_t>* out);

// Inflates a whole zlib stream (header, data, Adler-32 checked) and undoes
// the filters of height rows of rowBytes bytes each, bpp bytes a pixel.
// False when the stream is damaged, ends early, has bytes left over or a
// row has an unknown filter type.
bool Unfilter(const std::vector<uint8_t>& stream, size_t rowBytes, unsigned bpp, uint32_t height,
              std::vector<std::vector<uint8_t>>* rows);

}  // namespace pngtest
