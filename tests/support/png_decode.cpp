/*
 * Decodes PNG bytes through libpng and keeps the raw chunks beside the rows. DecodePng has
 * ParseChunks check the file, takes the sizes from IHDR, allocates the rows and passes pointers to
 * them to DecodeRows, where the libpng reading takes place. A ReadContext links the two with the
 * input position, the jump target and the error text. FilterTypes works afterwards from the stored
 * chunks and inflates the image data itself, because the decoded rows no longer hold the filter
 * bytes.
 */
#include "png_decode.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <fstream>
#include <sstream>

namespace pngtest {

namespace {

// State shared with libpng's callbacks; trivially destructible, since the
// error callback leaves by longjmp.
struct ReadContext {
  const unsigned char* bytes;
  size_t size;
  // Never passes size, so the subtraction in ReadBytes cannot wrap.
  size_t position;
  jmp_buf jump;
  // Set by OnError. If it is still empty after a failure, DecodePng puts its own text in its
  // place.
  char error[256];
  std::vector<std::string>* warnings;  // appended to between libpng calls only
};

void ReadBytes(png_structp png, png_bytep out, size_t length) {
  ReadContext* context = static_cast<ReadContext*>(png_get_io_ptr(png));
  // png_error does not return: it ends in OnError, which jumps back to DecodeRows, so the copy
  // below runs only when enough bytes are left.
  if (length > context->size - context->position) png_error(png, "read past the end of the data");
  memcpy(out, context->bytes + context->position, length);
  context->position += length;
}

// libpng requires that this callback not return. The text is copied first, cut to 255 characters,
// because the jump abandons the frames that may hold it.
void OnError(png_structp png, png_const_charp message) {
  ReadContext* context = static_cast<ReadContext*>(png_get_error_ptr(png));
  snprintf(context->error, sizeof context->error, "%s", message ? message : "");
  longjmp(context->jump, 1);
}

void OnWarning(png_structp png, png_const_charp message) {
  ReadContext* context = static_cast<ReadContext*>(png_get_error_ptr(png));
  context->warnings->push_back(message ? message : "");
}

// Type 3 has one channel, the palette index. 0 stands for an unknown type, which DecodePng
// rejects.
size_t ChannelsOf(int colorType) {
  switch (colorType) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 1;
    case 4: return 2;
    case 6: return 4;
  }
  return 0;
}

// setjmp here; every buffer belongs to the caller. png_destroy_read_struct
// runs on both ways out.
bool DecodeRows(ReadContext* context, png_bytepp rows, size_t rowBytes) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, context, OnError, OnWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  // An error in any libpng call below lands here with a non-zero value. png and info are set
  // before setjmp and not changed until they are destroyed, so they are still valid for the
  // cleanup.
  if (setjmp(context->jump) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, context, ReadBytes);
  png_read_info(png, info);
  // Makes libpng merge the Adam7 passes into full rows. It has to precede png_read_update_info,
  // which settles the transformations.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // The caller sized each row to rowBytes, so a larger row from libpng would be written past the
  // end of its buffer.
  if (png_get_rowbytes(png, info) != rowBytes) png_error(png, "row size differs from the header's");
  png_read_image(png, rows);
  png_read_end(png, info);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// Row size in the file for a pass image of the given width.
size_t FileRowBytes(const DecodedPng& png, uint32_t width) {
  // Adding 7 rounds up to whole bytes: 9 pixels of 1 bit give 16 / 8 = 2.
  return (static_cast<size_t>(width) * ChannelsOf(png.colorType) * png.bitDepth + 7) / 8;
}

}  // namespace

std::vector<int> FilterTypes(const DecodedPng& png) {
  std::vector<uint8_t> compressed;
  for (const Chunk& chunk : png.chunks) {
    // The IDAT chunks are pieces of one zlib stream, cut at arbitrary places, so they are joined
    // before inflating.
    if (chunk.type == "IDAT") compressed.insert(compressed.end(), chunk.data.begin(), chunk.data.end());
  }
  // Pass sizes as the PNG standard defines Adam7.
  static const int kStartX[7] = {0, 4, 0, 2, 0, 1, 0}, kStepX[7] = {8, 8, 4, 4, 2, 2, 1};
  static const int kStartY[7] = {0, 0, 4, 0, 2, 0, 1}, kStepY[7] = {8, 8, 8, 4, 4, 2, 2};
  std::vector<std::pair<uint32_t, uint32_t>> passes;  // width, height
  if (png.interlace == 1) {
    for (int p = 0; p < 7; p++) {
      // Rounds up the number of columns from the pass's start in its steps. For width 10 the
      // second pass (start 4, step 8) has (10 - 4 + 7) / 8 = 1 column. The comparison first keeps
      // the unsigned subtraction from wrapping on narrow images.
      uint32_t w =
          png.width > uint32_t(kStartX[p]) ? (png.width - kStartX[p] + kStepX[p] - 1) / kStepX[p] : 0;
      uint32_t h =
          png.height > uint32_t(kStartY[p]) ? (png.height - kStartY[p] + kStepY[p] - 1) / kStepY[p] : 0;
      // A pass without pixels has no rows in the file, and so no filter bytes either.
      if (w && h) passes.push_back({w, h});
    }
  } else {
    passes.push_back({png.width, png.height});
  }
  size_t total = 0;
  for (auto [w, h] : passes) total += (FileRowBytes(png, w) + 1) * h;
  // The spare byte gives room for data one byte too long, which the comparison with total then
  // catches; it also keeps the buffer from being empty.
  std::vector<uint8_t> raw(total + 1);
  uLongf length = static_cast<uLongf>(raw.size());
  if (uncompress(raw.data(), &length, compressed.data(), static_cast<uLong>(compressed.size())) != Z_OK ||
      length != total) {
    return {};
  }
  std::vector<int> filters;
  size_t at = 0;
  for (auto [w, h] : passes) {
    for (uint32_t y = 0; y < h; y++) {
      // Each row starts with its filter byte, so the step to the next one is the row size plus 1.
      filters.push_back(raw[at]);
      at += FileRowBytes(png, w) + 1;
    }
  }
  return filters;
}

const Chunk* DecodedPng::Find(const std::string& type) const {
  for (const Chunk& chunk : chunks) {
    if (chunk.type == type) return &chunk;
  }
  return nullptr;
}

size_t DecodedPng::CountOf(const std::string& type) const {
  size_t count = 0;
  for (const Chunk& chunk : chunks) count += chunk.type == type;
  return count;
}

std::vector<std::string> DecodedPng::ChunkTypes() const {
  std::vector<std::string> types;
  for (const Chunk& chunk : chunks) types.push_back(chunk.type);
  return types;
}

// A field that does not fit reads as 0, which callers cannot tell from a stored 0.
uint32_t ReadUInt32(const std::vector<uint8_t>& data, size_t offset) {
  if (offset + 4 > data.size()) return 0;
  return (uint32_t(data[offset]) << 24) | (uint32_t(data[offset + 1]) << 16) |
         (uint32_t(data[offset + 2]) << 8) | data[offset + 3];
}

uint16_t ReadUInt16(const std::vector<uint8_t>& data, size_t offset) {
  if (offset + 2 > data.size()) return 0;
  return static_cast<uint16_t>((data[offset] << 8) | data[offset + 1]);
}

DecodedPng DecodePng(const std::string& bytes) {
  DecodedPng png;
  // On failure ok stays false and chunks stays empty, with the reason in error.
  if (!ParseChunks(bytes, &png.chunks, &png.error)) return png;
  const Chunk& header = png.chunks.front();
  if (header.data.size() != 13) {
    png.error = "IHDR is not 13 bytes";
    return png;
  }
  png.width = ReadUInt32(header.data, 0);
  png.height = ReadUInt32(header.data, 4);
  png.bitDepth = header.data[8];
  png.colorType = header.data[9];
  png.interlace = header.data[12];

  // Sizes from the header, bounded so a broken test file cannot ask for
  // gigabytes; libpng checks the header itself.
  size_t channels = ChannelsOf(png.colorType);
  if (channels == 0 || png.width == 0 || png.height == 0 || png.width > 100000 || png.height > 100000) {
    png.error = "header outside what the tests decode";
    return png;
  }
  size_t rowBytes = (static_cast<size_t>(png.width) * channels * png.bitDepth + 7) / 8;
  png.rows.assign(png.height, std::vector<uint8_t>(rowBytes));
  std::vector<png_bytep> pointers(png.height);
  // These pointers stay valid because rows is not resized before DecodeRows has finished.
  for (uint32_t y = 0; y < png.height; y++) pointers[y] = png.rows[y].data();

  ReadContext context{};
  context.bytes = reinterpret_cast<const unsigned char*>(bytes.data());
  context.size = bytes.size();
  context.warnings = &png.warnings;
  if (!DecodeRows(&context, pointers.data(), rowBytes)) {
    png.error = context.error[0] ? context.error : "libpng could not be set up";
    png.rows.clear();
    return png;
  }
  png.ok = true;
  return png;
}

DecodedPng DecodePngFile(const std::string& path) {
  std::string bytes = ReadFile(path);
  // An empty file gets the same error as one that cannot be read.
  if (bytes.empty()) {
    DecodedPng png;
    png.error = "cannot read " + path;
    return png;
  }
  return DecodePng(bytes);
}

}  // namespace pngtest
