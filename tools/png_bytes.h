// PNG data at the byte level, for the demo: chunks with their CRCs, read
// from and written to strings. Decoding stays the plugin's job.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PngChunk {
  std::string type;
  std::string data;
};

extern const char kPngSignature[9];  // 8 bytes and a NUL

uint32_t ReadBigEndian32(const std::string& bytes, size_t pos);
void AppendBigEndian32(std::string& bytes, uint32_t value);

// Length, type, data and CRC-32 of one chunk.
std::string PngChunkBytes(const std::string& type, const std::string& data);
// The chunks after the signature, as far as they lie whole in the data
// (empty without the signature).
std::vector<PngChunk> ReadPngChunks(const std::string& png);
// The first chunk of that type, or null.
const PngChunk* FindPngChunk(const std::vector<PngChunk>& chunks, const std::string& type);
