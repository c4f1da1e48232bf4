// The recovery point of a PNGReader and the checks every libpng operation
// makes before it touches libpng.
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstdint>

#include "reader/reader.h"

inline png_structp ReadState(const PNGReader& r) { return static_cast<png_structp>(r.PngRead); }
inline png_infop InfoState(const PNGReader& r) { return static_cast<png_infop>(r.PngInfo); }

// Both libpng states and a jump buffer exist, and no operation is running
// on the record (an Error or Warning handler may call back into its reader:
// a second recovery point would overwrite the first).
inline bool Usable(const PNGReader& r) {
  return r.PngRead && r.PngInfo && r.JumpBuffer && !r.Armed;
}

// Usable, and libpng has not stopped with an error: libpng's state after a
// longjmp is fit for destruction only.
inline bool Ready(const PNGReader& r) { return Usable(r) && !r.Broken; }

// Rows libpng delivers in all: Height for each interlace pass.
inline uint64_t TotalRows(const PNGReader& r) {
  return static_cast<uint64_t>(png_get_image_height(ReadState(r), InfoState(r))) * r.DecodedPasses;
}

// Runs body with the record's recovery point set; false when libpng's error
// callback jumped back. The jump skips body's frame and everything it
// calls, so those frames hold only trivially destructible locals; whatever
// must be released after a jump belongs to the caller.
template <typename Body>
bool Protected(PNGReader& r, Body&& body) {
  if (setjmp(*static_cast<jmp_buf*>(r.JumpBuffer))) {
    r.Armed = false;
    return false;
  }
  r.Armed = true;
  body();
  r.Armed = false;
  return true;
}
