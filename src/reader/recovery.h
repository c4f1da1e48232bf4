// The reader's view of the shared libpng core: its states, the checks every
// libpng operation makes before it touches libpng, and its recovery point.
#pragma once

#include <png.h>

#include <cstdint>

#include "png/protected_call.h"
#include "reader/reader.h"

inline png_structp ReadState(const PNGReader& r) { return static_cast<png_structp>(r.Core.Png); }
inline png_infop InfoState(const PNGReader& r) { return static_cast<png_infop>(r.Core.Info); }
// Both states exist: libpng's info can be asked.
inline bool HasInfo(const PNGReader& r) { return r.Core.Png && r.Core.Info; }

// The reader whose libpng state this is (libpng's error pointer is the
// record's core).
inline PNGReader* ReaderOf(png_structp png) {
  return ReaderOfCore(static_cast<PNGCore*>(png_get_error_ptr(png)));
}

// Both libpng states and a jump buffer exist, and no operation is running
// on the record (an Error or Warning handler may call back into its reader:
// a second recovery point would overwrite the first).
inline bool Usable(const PNGReader& r) { return CanCallLibpng(r.Core); }

// Usable, and libpng has not stopped with an error: libpng's state after a
// longjmp is fit for destruction only.
inline bool Ready(const PNGReader& r) { return Usable(r) && r.Core.Now != Stage::kFailed; }

// ApplyOptions succeeded: the transformations are fixed, the Decoded*
// fields hold.
inline bool HeaderRead(const PNGReader& r) { return r.DecodedColorType != 0; }

// Rows libpng delivers in all: Height for each interlace pass.
inline uint64_t TotalRows(const PNGReader& r) {
  return static_cast<uint64_t>(png_get_image_height(ReadState(r), InfoState(r))) * r.DecodedPasses;
}

// Runs body with the record's recovery point set; false when libpng's error
// callback jumped back (the reader is then failed for good). The jump skips
// body's frame and everything it calls, so those frames hold only trivially
// destructible locals; whatever must be released after a jump belongs to
// the caller.
template <typename Body>
bool Protected(PNGReader& r, Body&& body) {
  return Protected(r.Core, body);
}

// After the last row: png_read_end under a recovery point of its own, its
// errors raised as warnings. The image already read stands either way.
void ReadImageEnd(PNGReader& r);
