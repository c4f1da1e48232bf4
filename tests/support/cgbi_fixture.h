// CgBI files made the way Apple's tools make them: a "CgBI" chunk before
// IHDR, pixels stored BGRA with premultiplied alpha behind PNG filter bytes,
// and one raw deflate stream (32 KiB window, no zlib header, no Adler-32)
// split over several IDAT chunks, so back-references cross chunk boundaries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace cgbi {

enum class Pattern {
  Gradient,  // rows that mostly repeat: long matches, far back
  Noise,     // incompressible bytes, opaque
  Flat,      // one colour: inflates far beyond its size
};

struct Options {
  uint32_t width = 100;
  uint32_t height = 60;
  Pattern pattern = Pattern::Gradient;
  int level = 9;           // deflate level of the raw stream
  size_t idatSize = 1024;  // compressed bytes per IDAT chunk
  int cgbiChunks = 1;      // the first goes before IHDR, more after IHDR and before IEND
  std::vector<std::pair<std::string, std::string>> before;  // chunks after IHDR, before IDAT
  std::vector<std::pair<std::string, std::string>> after;   // chunks after IDAT, before IEND
  std::string trailer;                                      // bytes after IEND
};

struct Fixture {
  std::string png;                 // the CgBI data
  std::string filtered;            // image data as stored: filter byte + BGRA row, per row
  std::vector<std::string> idats;  // the IDAT chunks' data, in order
  // The stored pixels with red and blue back in place: RGBA, premultiplied,
  // width * height * 4 bytes.
  std::vector<uint8_t> rgba;
  uint32_t width = 0, height = 0;
};

Fixture Make(const Options& options = {});

// A chunk with its length and CRC.
std::string Chunk(const std::string& type, const std::string& data);

struct ChunkView {
  std::string type, data;
  uint32_t crc = 0;
  std::string raw;  // length, type, data and CRC as they stood
};
// The chunks after the signature; false when the data are no chunk sequence.
bool Chunks(const std::string& png, std::vector<ChunkView>* chunks);

// The concatenation of the IDAT chunks' data.
std::string IdatData(const std::string& png);

// zlib inflate of a complete zlib stream (header, data, Adler-32); false
// unless the stream ends exactly at the end of the input.
bool InflateZlib(const std::string& stream, std::string* out);
// Raw inflate, chunk by chunk, each chunk's output in a buffer of its own
// (so references into earlier chunks need the window), with the given window
// bits (-8 to -15); the last zlib code.
int InflateRawChunks(const std::vector<std::string>& chunks, int windowBits, std::string* out);

}  // namespace cgbi
