// Animated PNGs for tests, written without libpng: chunks, CRCs and zlib by
// hand, so that the plugin's APNG reading (libpng's) is compared with a
// writer that shares nothing with it. A small set of named fixtures covers
// every dispose and blend op, a hidden default image, frames at offsets,
// 16-bit and palette frames, and each kind of damage once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pngtest {

struct ApngFrame {
  uint32_t width = 1, height = 1;
  uint32_t x = 0, y = 0;
  uint16_t delayNumerator = 1, delayDenominator = 10;
  uint8_t dispose = 0;  // 0 none, 1 background, 2 previous
  uint8_t blend = 0;    // 0 source, 1 over
  // Rows one after another in the file's pixel format (no filter bytes):
  // RGBA 8-bit, RGBA 16-bit big-endian, or palette indexes.
  std::vector<uint8_t> pixels;
};

struct ApngImage {
  uint32_t width = 1, height = 1;
  int colorType = 6;                  // 6 RGBA or 3 palette
  int bitDepth = 8;                   // 8, or 16 for RGBA
  std::vector<uint8_t> palette;       // RGB triples (palette images)
  std::vector<uint8_t> paletteAlpha;  // tRNS (palette images)
  uint32_t plays = 0;                 // 0: forever
  // The default image (IDAT) is frames[0] unless hidden; a hidden one has
  // the whole image's size and these pixels, and is no frame.
  bool hiddenDefault = false;
  std::vector<uint8_t> defaultPixels;
  std::vector<ApngFrame> frames;
  // Each image data stream cut into IDAT or fdAT chunks of at most this many
  // bytes; 0 for one chunk each.
  size_t dataChunkSize = 0;
};

// One chunk before its length and CRC are added.
struct RawChunk {
  std::string type;
  std::string data;
};

// The chunks of the animation, IHDR to IEND, sequence numbers counted from 0
// across fcTL and fdAT.
std::vector<RawChunk> ApngChunks(const ApngImage& image);
// Signature, then each chunk with its length and CRC.
std::string JoinChunks(const std::vector<RawChunk>& chunks);
std::string ApngBytes(const ApngImage& image);

// The image's file with one field of its first fcTL replaced: field is the
// byte offset after the sequence number (0 width, 4 height, 8 x, 12 y).
std::string ApngWithFirstFrameField(const ApngImage& image, size_t field, uint32_t value);

// Bytes per pixel of the image's format.
size_t ApngPixelBytes(const ApngImage& image);

struct ApngFixture {
  const char* name;
  ApngImage image;    // what the file means to hold
  std::string bytes;  // the file
  const char* fault;  // null for a valid animation; else what is wrong
};

// The named fixtures: the valid ones first.
const std::vector<ApngFixture>& ApngFixtures();
const ApngFixture& ApngFixtureNamed(const std::string& name);

}  // namespace pngtest
