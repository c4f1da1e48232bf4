// A PNG decoder for tests, over libpng: the header, the rows in the file's
// own pixel format (interlaced images put together into full rows, nothing
// else transformed) and every chunk with its raw data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "file_util.h"
#include "png_chunks.h"

namespace pngtest {

struct DecodedPng {
  bool ok = false;
  std::string error;                  // why not ok (libpng's text or ours)
  std::vector<std::string> warnings;  // libpng's warnings while decoding
  uint32_t width = 0;
  uint32_t height = 0;
  int bitDepth = 0;
  int colorType = 0;
  int interlace = 0;  // 0 none, 1 Adam7
  std::vector<std::vector<uint8_t>> rows;
  std::vector<Chunk> chunks;  // in file order

  // The first chunk of that type, or null.
  const Chunk* Find(const std::string& type) const;
  size_t CountOf(const std::string& type) const;
  std::vector<std::string> ChunkTypes() const;
};

// Splits the bytes into chunks after checking the signature and every CRC;

DecodedPng DecodePng(const std::string& bytes);
DecodedPng DecodePngFile(const std::string& path);

// The filter type byte of every row in the file's image data, in file order
// (for Adam7 the rows of the seven passes); empty when the data does not
// inflate to the size the header gives.
std::vector<int> FilterTypes(const DecodedPng& png);

// Big-endian fields of chunk data.
uint32_t ReadUInt32(const std::vector<uint8_t>& data, size_t offset);
uint16_t ReadUInt16(const std::vector<uint8_t>& data, size_t offset);

constexpr const char* kPngSignature = "\x89PNG\r\n\x1a\n";

}  // namespace pngtest
