// The chunk sequence of PNG bytes, for tests that inspect or damage files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pngtest {

struct Chunk {
  std::string type;   // four letters, e.g. "gAMA"
  size_t offset = 0;  // of the length field in the file
  uint32_t length = 0;
  std::vector<uint8_t> data;  // without length, type and CRC
  uint32_t crc = 0;           // as stored
};

// The chunks after the 8-byte signature, in order; stops at the first that
// does not fit. The signature itself is not checked.
std::vector<Chunk> Chunks(const std::string& png);

// Strict: a signature, every chunk whole with a good CRC, IHDR first and
// IEND last. False with the reason otherwise.
bool ParseChunks(const std::string& png, std::vector<Chunk>* chunks, std::string* error);

// Length, type, data and CRC (computed) of a new chunk.
std::string MakeChunk(const std::string& type, const std::string& data);

// The bytes as one zlib stream (level 9), as zTXt, iTXt and iCCP hold them.
std::string Deflated(const std::string& bytes);

}  // namespace pngtest
