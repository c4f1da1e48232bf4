/*
 * Builds and splits PNG chunks held in strings. Both directions rest on the same big-endian
 * helpers, and the splitter returns copies of type and data, so its result does not depend on the
 * input string staying alive.
 */
#include "png_bytes.h"

#include <zlib.h>

const char kPngSignature[9] = "\x89PNG\r\n\x1a\n";

uint32_t ReadBigEndian32(const std::string& bytes, size_t pos) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data()) + pos;
  // Reading through unsigned char keeps bytes of 0x80 and up from turning negative. The caller
  // must make sure that pos + 4 lies within the string.
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void AppendBigEndian32(std::string& bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>(value >> shift));
}

std::string PngChunkBytes(const std::string& type, const std::string& data) {
  // The CRC covers type and data but not the length, hence the joined copy.
  std::string typed = type + data;
  std::string chunk;
  AppendBigEndian32(chunk, static_cast<uint32_t>(data.size()));
  chunk += typed;
  AppendBigEndian32(chunk, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                                       static_cast<uInt>(typed.size()))));
  return chunk;
}

std::vector<PngChunk> ReadPngChunks(const std::string& png) {
  std::vector<PngChunk> chunks;
  // Data shorter than 8 bytes also compares unequal, so the subtraction below cannot wrap.
  if (png.compare(0, 8, kPngSignature, 8) != 0) return chunks;
  size_t pos = 8;
  while (png.size() - pos >= 12) {
    const uint32_t length = ReadBigEndian32(png, pos);
    if (length > png.size() - pos - 12) break;
    chunks.push_back({png.substr(pos + 4, 4), png.substr(pos + 8, length)});
    pos += 12 + static_cast<size_t>(length);
  }
  return chunks;
}

const PngChunk* FindPngChunk(const std::vector<PngChunk>& chunks, const std::string& type) {
  for (const PngChunk& chunk : chunks)
    if (chunk.type == type) return &chunk;
  return nullptr;
}
