#include "reader/image_data_limit.h"

#include <cstddef>
#include <cstdio>
#include <type_traits>

#include "host/messages.h"
#include "png/chunks.h"
#include "reader/chunk_headers.h"
#include "reader/reader.h"
#include "reader/recovery.h"

namespace {

// Every row has come out of libpng: it has left the last interlace pass, or
// the last row of an image without interlacing.
bool ImageComplete(png_structp png, png_infop info) {
  if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) return png_get_current_pass_number(png) >= 7;
  return png_get_current_row_number(png) >= png_get_image_height(png, info);
}

}  // namespace

void LimitImageDataRead(png_structp png, size_t length) {
  PNGReader* r = ReaderOf(png);
  if (!r || !r->Core.Info) return;
  if ((png_get_io_state(png) & PNG_IO_MASK_LOC) != PNG_IO_CHUNK_DATA) return;
  if (png_get_io_chunk_type(png) != kIDAT) return;
  if (!ImageComplete(png, static_cast<png_infop>(r->Core.Info))) return;
  r->ImageDataAfterImage += length;
  if (r->ImageDataAfterImage > kMaxImageDataAfterImage) png_error(png, msg::kTooMuchImageData);
}

void FileReadFunction(png_structp png, png_bytep buffer, size_t length) {
  FILE* stream = static_cast<FILE*>(png_get_io_ptr(png));
  if (!stream) png_error(png, libpng_text::kReadError);
  LimitImageDataRead(png, length);
  // libpng's own stream reader, with its text.
  if (fread(buffer, 1, length, stream) != length) png_error(png, libpng_text::kReadError);
  NoteRead(png, buffer, length);
}
