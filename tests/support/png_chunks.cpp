/*
 * Splits PNG bytes into chunks and builds new ones. ParseChunks runs the lenient walk of Chunks,
 * then checks what that walk passes over, and fills the caller's vector only when every check
 * holds. In the other direction, the result of Deflated can serve as data for MakeChunk.
 */
#include "png_chunks.h"

#include <zlib.h>

namespace pngtest {

namespace {

uint32_t BigEndian(const std::string& s, size_t at) {
  // Going through uint8_t prevents sign extension: where char is signed, 0x89 would otherwise
  // widen to 0xFFFFFF89.
  auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(s[at + i])); };
  return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

std::string BigEndianBytes(uint32_t v) {
  return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                     static_cast<char>(v)};
}

}  // namespace

std::vector<Chunk> Chunks(const std::string& png) {
  std::vector<Chunk> chunks;
  size_t at = 8;
  // 12 bytes are the smallest chunk: length, type and CRC around no data.
  while (at + 12 <= png.size()) {
    uint32_t length = BigEndian(png, at);
    // Subtracting from the size cannot wrap, since the loop condition holds, whereas adding to a
    // huge length could.
    if (length > png.size() - at - 12) break;
    Chunk chunk;
    chunk.type = png.substr(at + 4, 4);
    chunk.offset = at;
    chunk.length = length;
    chunk.data.assign(png.begin() + at + 8, png.begin() + at + 8 + length);
    chunk.crc = BigEndian(png, at + 8 + length);
    chunks.push_back(std::move(chunk));
    at += 12 + static_cast<size_t>(length);
  }
  return chunks;
}

bool ParseChunks(const std::string& png, std::vector<Chunk>* chunks, std::string* error) {
  static const char kSignature[] = "\x89PNG\r\n\x1a\n";
  *chunks = {};
  if (png.size() < 8 || png.compare(0, 8, kSignature, 8) != 0) {
    *error = "no PNG signature";
    return false;
  }
  std::vector<Chunk> found = Chunks(png);
  // Chunks stops without a word at a chunk that does not fit, so only an end equal to the file
  // size shows that it read everything.
  size_t end = found.empty() ? 8 : found.back().offset + 12 + found.back().length;
  if (end != png.size()) {
    *error = "chunk at " + std::to_string(end) + " is truncated or runs past the end";
    return false;
  }
  for (const Chunk& c : found) {
    // The CRC covers type and data but not the length field, hence the start at offset + 4 and the
    // 4 extra bytes.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + c.offset + 4), 4 + c.length);
    if (crc != c.crc) {
      *error = "bad CRC in " + c.type;
      return false;
    }
  }
  if (found.empty() || found.front().type != "IHDR" || found.back().type != "IEND") {
    *error = "chunks do not run from IHDR to IEND";
    return false;
  }
  *chunks = std::move(found);
  return true;
}

std::string MakeChunk(const std::string& type, const std::string& data) {
  std::string body = type + data;
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  return BigEndianBytes(static_cast<uint32_t>(data.size())) + body +
         BigEndianBytes(static_cast<uint32_t>(crc));
}

std::string Deflated(const std::string& bytes) {
  uLongf size = compressBound(uLong(bytes.size()));
  std::string out(size, '\0');
  // size goes in as the capacity of out and comes back as the bytes written.
  compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(bytes.data()),
            uLong(bytes.size()), 9);
  out.resize(size);
  return out;
}

}  // namespace pngtest
