// The libraries the plugin is measured against, each called the way a
// program using it directly would: raw libpng with the plugin's own
// transformations and settings, libspng and stb_image(_write).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct png_struct_def;

namespace bench {

// Gamma as the plugin's ApplyOptions handles it: the one-call loaders pass
// gamma 0 (the file's gamma against a 1.8 screen, none in these files), the
// row benchmark passes -1 (no gamma call at all).
enum class Gamma { FileGamma, Off };

struct DecodedSize {
  uint32_t width = 0, height = 0;
};

// Raw libpng to 8-bit RGBA with the reader's transformations (strip 16,
// packing, expand, grey and palette to RGB, tRNS to alpha, gamma, filler
// after, interlace handling). Into `image` when given (width*height*4
// bytes), else into a new malloc'd buffer; returns the buffer, or null.
uint8_t* LibpngDecode(const std::string& png, Gamma gamma, uint8_t* image, DecodedSize* size);
// The same with libpng's source set by attach(png, context) in place of the
// string's (the fast decode path's component).
typedef void (*SourceHook)(png_struct_def* png, void* context);
uint8_t* LibpngDecodeFrom(const std::string& png, Gamma gamma, SourceHook attach, void* context,
                          uint8_t* image, DecodedSize* size);
// The same into rows that already exist (height pointers to width*4 bytes).
bool LibpngDecodeRows(const std::string& png, Gamma gamma, uint8_t* const* rows, DecodedSize* size);

// libspng to RGBA8 (tRNS applied), into a new malloc'd buffer.
uint8_t* SpngDecode(const std::string& png, DecodedSize* size);

// stb_image to 4 channels; free with StbFree.
uint8_t* StbDecode(const std::string& png, DecodedSize* size);
void StbFree(uint8_t* pixels);

// Encoder settings as the plugin's writer hands them to libpng.
struct EncodeSettings {
  uint32_t width = 0, height = 0;
  int colorType = 2;  // 0 grey, 2 RGB, 3 palette, 6 RGBA; bit depth 8
  bool interlace = false;
  int filter = -1;     // -1: libpng's choice
  int level = -1;      // -1: libpng's default
  double gamma = 0.0;  // as SetGamma: above 0 writes 1/gamma, 0 writes 1/1.8, below 0 nothing
  const std::vector<uint8_t>* palette = nullptr;  // 3 bytes an entry
};

// Raw libpng from rows of bytes (`rowBytes` apart) into memory grown as
// the plugin's in-memory destination grows (8 MiB reserved, doubling).
std::string LibpngEncode(const EncodeSettings& s, const uint8_t* pixels, size_t rowBytes);
std::string SpngEncode(const EncodeSettings& s, const uint8_t* pixels, size_t rowBytes);
// stb_image_write's own deflate at its default level (8); no gAMA, no palette.
std::string StbEncode(const EncodeSettings& s, const uint8_t* pixels, size_t rowBytes);

}  // namespace bench
