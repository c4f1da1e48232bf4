/*
 * Writes a PNG into a string through libpng. EncodePNG checks the rows, prepares the palette and
 * row pointers and owns the libpng structures, while Encode makes the calls that set options and
 * write. An error in those calls jumps back into Encode, which returns false, and EncodePNG
 * answers with "". PackRow and RowSize give callers rows of the layout and length that EncodePNG
 * expects.
 */
#include "png_encode.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace pngtest {
namespace {

void AppendData(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

// The output is a string, so there is nothing to flush. It is still passed, since libpng replaces
// a null callback with its own, which takes the I/O pointer for a FILE.
void NoFlush(png_structp) {}

// Must not return to libpng, so it jumps to the setjmp in Encode; the message is dropped.
void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void Quiet(png_structp, png_const_charp) {}

int Channels(int colorType) {
  switch (colorType) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 1;
    case 4: return 2;
    case 6: return 4;
    default: return 0;
  }
}

// Everything libpng touches lives in this frame's callees or on the heap;
// the strings and vectors belong to the caller.
bool Encode(png_structp png, png_infop info, const EncodeOptions& o, std::string* out,
            std::vector<png_color>& palette, std::vector<png_bytep>& pointers) {
  // Has to come before the other libpng calls here, since their errors return to this point.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, AppendData, NoFlush);
  png_set_IHDR(png, info, o.width, o.height, o.bitDepth, o.colorType,
               o.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // 0 is a real level (stored without compression), so only negative values mean the default.
  if (o.compressionLevel >= 0) png_set_compression_level(png, o.compressionLevel);
  if (o.filterNone) png_set_filter(png, 0, PNG_FILTER_NONE);
  if (o.idatSize) png_set_compression_buffer_size(png, o.idatSize);
  if (o.hasGamma) png_set_gAMA(png, info, o.fileGamma);
  if (o.srgbIntent >= 0) png_set_sRGB(png, info, o.srgbIntent);
  if (o.hasICC) {
    png_set_iCCP(png, info, o.iccName.c_str(), 0, reinterpret_cast<png_const_bytep>(o.iccProfile.data()),
                 static_cast<png_uint_32>(o.iccProfile.size()));
  }
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  // Palette alpha takes precedence: when it is given, the transparent colour is ignored.
  if (!o.paletteAlpha.empty()) {
    png_set_tRNS(png, info, o.paletteAlpha.data(), static_cast<int>(o.paletteAlpha.size()), nullptr);
  } else if (o.hasTransparentColor) {
    png_color_16 color{};
    color.gray = o.transparentGray;
    color.red = o.transparentRed;
    color.green = o.transparentGreen;
    color.blue = o.transparentBlue;
    png_set_tRNS(png, info, nullptr, 0, &color);
  }
  // Writes the chunks that precede the image data, so every setting above must be made by now.
  png_write_info(png, info);
  // Takes full rows even for Adam7 and makes the passes itself.
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  return true;
}

}  // namespace

size_t RowSize(uint32_t width, int colorType, int bitDepth) {
  return (static_cast<size_t>(width) * Channels(colorType) * bitDepth + 7) / 8;
}

std::vector<uint8_t> PackRow(const std::vector<uint16_t>& samples, int bitDepth) {
  std::vector<uint8_t> row;
  if (bitDepth == 16) {
    // High byte first: 0x1234 becomes 0x12, 0x34.
    for (uint16_t s : samples) {
      row.push_back(static_cast<uint8_t>(s >> 8));
      row.push_back(static_cast<uint8_t>(s));
    }
    return row;
  }
  if (bitDepth == 8) {
    for (uint16_t s : samples) row.push_back(static_cast<uint8_t>(s));
    return row;
  }
  row.assign((samples.size() * bitDepth + 7) / 8, 0);
  for (size_t i = 0; i < samples.size(); ++i) {
    size_t bit = i * bitDepth;
    // The first sample takes the highest bits of a byte. At 2 bits, samples 1, 2, 3 are shifted by
    // 6, 4 and 2, which gives 0x6C with the last two bits left 0.
    int shift = 8 - bitDepth - static_cast<int>(bit % 8);
    // The mask drops bits above the depth, which would spill into the neighbouring sample.
    row[bit / 8] |= static_cast<uint8_t>((samples[i] & ((1u << bitDepth) - 1)) << shift);
  }
  return row;
}

std::string EncodePNG(const EncodeOptions& o, const std::vector<std::vector<uint8_t>>& rows) {
  if (rows.size() != o.height) return "";
  size_t need = RowSize(o.width, o.colorType, o.bitDepth);
  for (const auto& row : rows) {
    // A short row would make libpng read past its end; surplus bytes in a longer one are ignored.
    if (row.size() < need) return "";
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet);
  if (!png) return "";
  png_infop info = png_create_info_struct(png);
  std::string out;
  std::vector<png_color> palette;
  for (const PaletteEntry& e : o.palette) palette.push_back(png_color{e.red, e.green, e.blue});
  std::vector<png_bytep> pointers;
  // libpng's signature wants non-const pointers, but it copies each row before working on it.
  for (const auto& row : rows) pointers.push_back(const_cast<png_bytep>(row.data()));
  bool ok = info && Encode(png, info, o, &out, palette, pointers);
  png_destroy_write_struct(&png, &info);
  // After an error out may hold the start of a file, which is discarded.
  return ok ? out : "";
}

}  // namespace pngtest
