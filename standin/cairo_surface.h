// Linux desktop pictures are real cairo image surfaces drawn through a
// cairo_t; cairo stays behind this file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace standin {
namespace detail {

// cairo_format_t values the stand-in makes.
enum : int { kCairoARGB32 = 0, kCairoRGB24 = 1, kCairoA8 = 2 };

// The row stride cairo wants for a format and width (-1 when none).
int CairoStride(int format, int width);
// A cairo_t whose target is an image surface over data (which stays the
// caller's); null when cairo refuses.
void* NewCairoContext(uint8_t* data, int format, int width, int height, int stride);
// Destroys the context and its surface.
void FreeCairoContext(void* context);

}  // namespace detail
}  // namespace standin
