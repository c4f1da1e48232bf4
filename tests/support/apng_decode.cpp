/*
 * Reads a PNG from memory through libpng and copies out each frame's placement, timing and rows.
 * DecodeApng owns the result and a Context that libpng hands back to the callbacks as I/O and
 * error pointer. A libpng error jumps back into Decode, which returns false; DecodeApng then
 * copies the message and keeps the frames read so far.
 */
#include "apng_decode.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace pngtest {
namespace {

// Trivially destructible: libpng's error callback leaves by longjmp.
struct Context {
  const unsigned char* bytes;
  size_t size;
  size_t position;
  jmp_buf jump;
  char error[256];
  DecodedApng* out;  // grown between libpng calls only
};

void ReadBytes(png_structp png, png_bytep to, size_t length) {
  Context* c = static_cast<Context*>(png_get_io_ptr(png));
  // position never passes size, so this subtraction cannot wrap, as position + length could.
  // png_error does not return.
  if (length > c->size - c->position) png_error(png, "read past the end of the data");
  memcpy(to, c->bytes + c->position, length);
  c->position += length;
}

void OnError(png_structp png, png_const_charp message) {
  Context* c = static_cast<Context*>(png_get_error_ptr(png));
  // Longer text is cut to 255 characters.
  snprintf(c->error, sizeof c->error, "%s", message ? message : "");
  longjmp(c->jump, 1);
}

void OnWarning(png_structp png, png_const_charp message) {
  static_cast<Context*>(png_get_error_ptr(png))->out->warnings.push_back(message ? message : "");
}

size_t PixelBytes(png_structp png, png_infop info) {
  return png_get_channels(png, info) * (png_get_bit_depth(png, info) == 16 ? 2 : 1);
}

// setjmp here; what is read goes into the caller's record.
bool Decode(Context* c) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, c, OnError, OnWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // The jump target has to be set before reading starts; a later libpng error returns here as
  // nonzero and shares the cleanup.
  if (!info || setjmp(c->jump) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, c, ReadBytes);
  png_read_info(png, info);
  // PixelBytes counts whole bytes, so packed pixels would get wrong row sizes.
  if (png_get_bit_depth(png, info) < 8) png_error(png, "test decoder: depths below 8 are not unpacked");
  DecodedApng& out = *c->out;
  out.animated = png_get_valid(png, info, PNG_INFO_acTL) != 0;
  // A still PNG counts as one frame, so the loop below reads it too.
  out.frameCount = out.animated ? png_get_num_frames(png, info) : 1;
  out.plays = out.animated ? png_get_num_plays(png, info) : 0;
  out.firstFrameHidden = out.animated && png_get_first_frame_is_hidden(png, info);
  const size_t pixel = PixelBytes(png, info);
  // Interlaced frames whole: each pass's pixels land in the rows of the last.
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  for (uint32_t i = 0; i < out.frameCount; ++i) {
    if (out.animated) png_read_frame_head(png, info);
    out.frames.emplace_back();
    DecodedFrame& f = out.frames.back();
    // A hidden default image has no fcTL: it takes the whole image's size and keeps zeros
    // elsewhere.
    if (out.animated && png_get_valid(png, info, PNG_INFO_fcTL)) {
      png_get_next_frame_fcTL(png, info, &f.width, &f.height, &f.x, &f.y, &f.delayNumerator,
                              &f.delayDenominator, &f.dispose, &f.blend);
    } else {
      f.width = png_get_image_width(png, info);
      f.height = png_get_image_height(png, info);
    }
    const size_t rowBytes = f.width * pixel;
    // A 3 x 2 frame of 16-bit RGBA has 8 bytes a pixel: 24 a row, 48 in all.
    f.pixels.resize(rowBytes * f.height);
    for (int pass = 0; pass < passes; ++pass)
      for (uint32_t y = 0; y < f.height; ++y) png_read_row(png, f.pixels.data() + y * rowBytes, nullptr);
  }
  png_read_end(png, info);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

DecodedApng DecodeApng(const std::string& bytes) {
  DecodedApng out;
  Context c{};
  c.bytes = reinterpret_cast<const unsigned char*>(bytes.data());
  c.size = bytes.size();
  c.out = &out;
  out.ok = Decode(&c);
  if (!out.ok) out.error = c.error;
  return out;
}

}  // namespace pngtest
