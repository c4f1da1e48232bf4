/*
 * Decodes and encodes PNG files in memory with libpng, libspng and stb. The decoders deliver four
 * bytes a pixel, R G B A, and the encoders return the file as a string, empty on failure. On the
 * libpng side an outer function creates and destroys the structs and frees the buffers, while
 * DecodeRows and EncodeRows hold the calls that may jump out on an error. Decoded images belong to
 * the caller: free() for buffers from libpng and libspng, StbFree for those from stb_image.
 */
#include "codecs.h"

#include <png.h>
#include <spng.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cstdlib>
#include <cstring>

namespace bench {

namespace {

// Borrows the bytes, so the string must outlive the decode. at never passes size, because
// ReadFromMemory advances it by what it copied.
struct MemorySource {
  const unsigned char* bytes;
  size_t size, at;
};

// As the plugin's ReadFunction: a copy out of the string, zeros past its end.
void ReadFromMemory(png_structp png, png_bytep out, size_t length) {
  // With 3 bytes left and 8 wanted, 3 are copied and 5 zeroed. No error is raised here; a file
  // that ends early is left to libpng's own chunk checks.
  auto* s = static_cast<MemorySource*>(png_get_io_ptr(png));
  size_t left = s->size - s->at, n = left < length ? left : length;
  std::memcpy(out, s->bytes + s->at, n);
  s->at += n;
  if (n < length) std::memset(out + n, 0, length - n);
}

// As the plugin's in-memory destination: 8 MiB first, then doubling.
struct MemorySink {
  // Lives in LibpngEncode's frame, so after a jump out of libpng the buffer is still known there
  // and gets freed.
  unsigned char* bytes = nullptr;
  size_t size = 0, capacity = 0;
};

void WriteToMemory(png_structp png, png_bytep data, size_t length) {
  auto* s = static_cast<MemorySink*>(png_get_io_ptr(png));
  if (s->size + length > s->capacity) {
    size_t grown = s->capacity ? s->capacity * 2 : size_t(0x800000);
    while (grown < s->size + length) grown *= 2;
    // The result goes into a separate pointer first: if realloc fails, the old block still exists
    // and s->bytes must keep it for LibpngEncode to free. png_error does not return; it jumps to
    // the setjmp in EncodeRows.
    auto* moved = static_cast<unsigned char*>(realloc(s->bytes, grown));
    if (!moved) png_error(png, "out of memory");
    s->bytes = moved;
    s->capacity = grown;
  }
  std::memcpy(s->bytes + s->size, data, length);
  s->size += length;
}

// Has to exist: for a null flush function libpng would install its own, which treats the io
// pointer as a FILE, and here that is a MemorySink.
void NoFlush(png_structp) {}

// The libpng calls in their own frame: the only locals a longjmp skips are
// plain pointers and integers.
// rows: the caller's, or made here over *image (a new buffer when fresh).
// attach: sets libpng's source in place of the string (null: the string).
bool DecodeRows(png_structp png, png_infop info, MemorySource* source, Gamma gamma, uint8_t** image,
                bool fresh, png_bytep** rows, bool given, DecodedSize* size, SourceHook attach = nullptr,
                void* context = nullptr) {
  // A libpng error in the calls below comes back here and gives false. image and rows are reached
  // through pointers into the caller's frame, so whatever was allocated before the jump can still
  // be freed there.
  if (setjmp(png_jmpbuf(png))) return false;
  if (attach)
    attach(png, context);
  else
    png_set_read_fn(png, source, ReadFromMemory);
  png_set_sig_bytes(png, 0);
  png_read_info(png, info);
  png_uint_32 width, height;
  int depth, type, interlace;
  png_get_IHDR(png, info, &width, &height, &depth, &type, &interlace, nullptr, nullptr);
  // The transformations must be requested after png_read_info and before png_read_update_info,
  // which works out the new row size from them. Together they bring each color type and depth to
  // four 8-bit channels.
  png_set_strip_16(png);
  png_set_packing(png);
  png_set_packswap(png);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_expand(png);
    png_set_gray_to_rgb(png);
  }
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (transparency) png_set_tRNS_to_alpha(png);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_PALETTE || type == PNG_COLOR_TYPE_GRAY_ALPHA ||
      transparency)
    png_set_expand(png);
  // A file without gAMA is taken as 1/1.8, which times the screen's 1.8 is 1, so its pixels stay
  // as they are. A file gamma of 0.45455 gives about 0.82 and is corrected.
  if (gamma == Gamma::FileGamma) {
    const double screen = 1.8;
    double fileGamma;
    if (png_get_gAMA(png, info, &fileGamma))
      png_set_gamma(png, screen, fileGamma);
    else
      png_set_gamma(png, screen, 1.0 / screen);
  }
  // Gives images without alpha a fourth byte of 255, making them opaque.
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  size_t rowBytes = png_get_rowbytes(png, info);
  // Guards the buffers: both the caller's and the one made below are laid out for four bytes a
  // pixel, and a longer row would write past them. The number of rows is not checked, so a
  // caller's buffer must have room for the full height.
  if (rowBytes != size_t(width) * 4) return false;
  if (!given) {
    if (fresh) *image = static_cast<uint8_t*>(malloc(rowBytes * height));
    *rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * height));
    if (!*image || !*rows) return false;
    for (png_uint_32 y = 0; y < height; ++y) (*rows)[y] = *image + size_t(y) * rowBytes;
  }
  png_read_image(png, *rows);
  png_read_end(png, nullptr);
  size->width = width;
  size->height = height;
  return true;
}

bool EncodeRows(png_structp png, png_infop info, MemorySink* sink, const EncodeSettings& s,
                const uint8_t* pixels, size_t rowBytes, png_bytep** rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, sink, WriteToMemory, NoFlush);
  png_set_IHDR(png, info, s.width, s.height, 8, s.colorType,
               s.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  // A negative filter or level means libpng's default stays in force.
  if (s.filter >= 0) png_set_filter(png, PNG_FILTER_TYPE_BASE, s.filter);
  if (s.level >= 0) png_set_compression_level(png, s.level);
  if (s.palette) {
    // The palette is flat R G B triples, 256 at most. A local array will do because png_set_PLTE
    // copies it.
    png_color colors[256];
    int n = int(s.palette->size() / 3);
    for (int i = 0; i < n; ++i)
      colors[i] = {(*s.palette)[3 * i], (*s.palette)[3 * i + 1], (*s.palette)[3 * i + 2]};
    png_set_PLTE(png, info, colors, n);
  }
  // gamma is the display's exponent and the file stores its inverse: 2.0 writes 0.5, 0 stands for
  // 1.8, and a negative value writes no gAMA. It must be set before png_write_info, which puts the
  // chunk out.
  if (s.gamma > 0)
    png_set_gAMA(png, info, 1.0 / s.gamma);
  else if (s.gamma == 0)
    png_set_gAMA(png, info, 1.0 / 1.8);
  png_write_info(png, info);
  *rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * s.height));
  if (!*rows) return false;
  for (uint32_t y = 0; y < s.height; ++y) (*rows)[y] = const_cast<png_bytep>(pixels) + size_t(y) * rowBytes;
  png_write_image(png, *rows);
  png_write_end(png, info);
  return true;
}

}  // namespace

uint8_t* LibpngDecode(const std::string& data, Gamma gamma, uint8_t* image, DecodedSize* size) {
  return LibpngDecodeFrom(data, gamma, nullptr, nullptr, image, size);
}

// With a null image the result is a new malloc buffer; otherwise it is the caller's own pointer,
// and a failure leaves that buffer allocated but possibly half written.
uint8_t* LibpngDecodeFrom(const std::string& data, Gamma gamma, SourceHook attach, void* context,
                          uint8_t* image, DecodedSize* size) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return nullptr;
  }
  MemorySource source{reinterpret_cast<const unsigned char*>(data.data()), data.size(), 0};
  const bool fresh = image == nullptr;
  png_bytep* rows = nullptr;
  bool ok = DecodeRows(png, info, &source, gamma, &image, fresh, &rows, false, size, attach, context);
  png_destroy_read_struct(&png, &info, nullptr);
  free(rows);
  if (!ok && fresh) {
    free(image);
    image = nullptr;
  }
  return ok ? image : nullptr;
}

// Decodes straight into the caller's rows, so nothing is allocated for the image or the row list
// here, and neither is freed.
bool LibpngDecodeRows(const std::string& data, Gamma gamma, uint8_t* const* given, DecodedSize* size) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  MemorySource source{reinterpret_cast<const unsigned char*>(data.data()), data.size(), 0};
  uint8_t* image = nullptr;
  png_bytep* rows = const_cast<png_bytep*>(given);
  bool ok = DecodeRows(png, info, &source, gamma, &image, false, &rows, true, size);
  png_destroy_read_struct(&png, &info, nullptr);
  return ok;
}

uint8_t* SpngDecode(const std::string& data, DecodedSize* size) {
  spng_ctx* ctx = spng_ctx_new(0);
  if (!ctx) return nullptr;
  uint8_t* image = nullptr;
  size_t bytes = 0;
  struct spng_ihdr ihdr;
  if (spng_set_png_buffer(ctx, data.data(), data.size()) == 0 && spng_get_ihdr(ctx, &ihdr) == 0 &&
      spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &bytes) == 0) {
    image = static_cast<uint8_t*>(malloc(bytes));
    // A failed decode drops the buffer, so a partly filled image is not returned. tRNS is applied,
    // gamma is not.
    if (image && spng_decode_image(ctx, image, bytes, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0) {
      free(image);
      image = nullptr;
    }
    size->width = ihdr.width;
    size->height = ihdr.height;
  }
  spng_ctx_free(ctx);
  return image;
}

uint8_t* StbDecode(const std::string& data, DecodedSize* size) {
  int w = 0, h = 0, n = 0;
  // The final 4 asks for RGBA whatever the file holds; n receives the file's own channel count.
  // The length is passed as an int, so the file must be under 2 GiB.
  uint8_t* pixels =
      stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(data.data()), int(data.size()), &w, &h, &n, 4);
  size->width = uint32_t(w);
  size->height = uint32_t(h);
  return pixels;
}

void StbFree(uint8_t* pixels) { stbi_image_free(pixels); }

std::string LibpngEncode(const EncodeSettings& s, const uint8_t* pixels, size_t rowBytes) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return {};
  }
  MemorySink sink;
  png_bytep* rows = nullptr;
  bool ok = EncodeRows(png, info, &sink, s, pixels, rowBytes, &rows);
  png_destroy_write_struct(&png, &info);
  free(rows);
  std::string out;
  if (ok) out.assign(reinterpret_cast<char*>(sink.bytes), sink.size);
  free(sink.bytes);
  return out;
}

std::string SpngEncode(const EncodeSettings& s, const uint8_t* pixels, size_t rowBytes) {
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  if (!ctx) return {};
  std::string out;
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  struct spng_ihdr ihdr = {};
  ihdr.width = s.width;
  ihdr.height = s.height;
  ihdr.bit_depth = 8;
  ihdr.color_type = uint8_t(s.colorType);
  ihdr.interlace_method = s.interlace ? 1 : 0;
  spng_set_ihdr(ctx, &ihdr);
  if (s.level >= 0) spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, s.level);
  if (s.filter >= 0) spng_set_option(ctx, SPNG_FILTER_CHOICE, s.filter);
  if (s.palette) {
    struct spng_plte plte = {};
    plte.n_entries = uint32_t(s.palette->size() / 3);
    for (uint32_t i = 0; i < plte.n_entries; ++i)
      plte.entries[i] = {(*s.palette)[3 * i], (*s.palette)[3 * i + 1], (*s.palette)[3 * i + 2], 255};
    spng_set_plte(ctx, &plte);
  }
  // The same gamma convention as in EncodeRows, so both libraries write the same value.
  if (s.gamma >= 0) {
    double file = s.gamma > 0 ? 1.0 / s.gamma : 1.0 / 1.8;
    spng_set_gama(ctx, file);
  }
  size_t bytes = rowBytes * s.height;
  if (spng_encode_image(ctx, pixels, bytes, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) == 0) {
    size_t length = 0;
    int error = 0;
    // Ownership of the finished buffer passes to the caller here, hence the free after copying.
    void* png = spng_get_png_buffer(ctx, &length, &error);
    if (png) out.assign(static_cast<char*>(png), length);
    free(png);
  }
  spng_ctx_free(ctx);
  return out;
}

namespace {
void AppendTo(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<char*>(data), size_t(size));
}
}  // namespace

std::string StbEncode(const EncodeSettings& s, const uint8_t* pixels, size_t rowBytes) {
  // Gray has 1 channel, RGBA 4, the rest 3. Palette indexes would be misread as RGB, so callers
  // must not pass color type 3. Filter, level, gamma and interlace settings are not used here.
  int components = s.colorType == 0 ? 1 : s.colorType == 6 ? 4 : 3;
  std::string out;
  if (!stbi_write_png_to_func(AppendTo, &out, int(s.width), int(s.height), components, pixels, int(rowBytes)))
    return {};
  return out;
}

}  // namespace bench
