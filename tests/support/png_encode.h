// A libpng-based encoder for test fixtures: any colour type and bit depth,
// interlacing, and the colour chunks the plugin reads. Rows are given as the
// bytes a PNG row holds (samples packed, 16-bit samples big-endian).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "file_util.h"
#include "png_chunks.h"

namespace pngtest {

struct PaletteEntry {
  uint8_t red, green, blue;
};

struct EncodeOptions {
  uint32_t width = 1;
  uint32_t height = 1;
  int colorType = 2;  // 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
  int bitDepth = 8;   // 1, 2, 4, 8 or 16 as the colour type allows
  bool interlace = false;

  bool hasGamma = false;  // gAMA with fileGamma (e.g. 1 / 2.2)
  double fileGamma = 0.0;
  int srgbIntent = -1;  // sRGB chunk when 0-3
  bool hasICC = false;  // iCCP
  std::string iccName = "test profile";
  std::string iccProfile;  // the profile bytes (compressed by libpng)

  std::vector<PaletteEntry> palette;  // PLTE (colour type 3)
  std::vector<uint8_t> paletteAlpha;  // tRNS for palettes
  bool hasTransparentColor = false;   // tRNS for grey and RGB
  uint16_t transparentGray = 0;
  uint16_t transparentRed = 0, transparentGreen = 0, transparentBlue = 0;

  int compressionLevel = -1;  // zlib level; -1 keeps libpng's default
  bool filterNone = false;    // all rows unfiltered
  size_t idatSize = 0;        // split the image data into IDAT chunks of this size; 0: libpng's
};

// The PNG file as a byte string; "" when libpng refuses the options.
std::string EncodePNG(const EncodeOptions& options, const std::vector<std::vector<uint8_t>>& rows);

// Packs sample values (one per channel, each below 2^bitDepth) into the
// bytes of one PNG row.
std::vector<uint8_t> PackRow(const std::vector<uint16_t>& samples, int bitDepth);

// Byte count of a PNG row of this format.
size_t RowSize(uint32_t width, int colorType, int bitDepth);

}  // namespace pngtest
