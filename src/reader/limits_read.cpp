#include "reader/limits_read.h"

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/messages.h"
#include "png/chunks.h"
#include "png/protected_call.h"
#include "reader/chunks_read.h"
#include "reader/fast_decode.h"
#include "reader/reader.h"

namespace {

// Every row has come out of libpng: it has left the last interlace pass, or
// the last row of an image without interlacing.
bool ImageComplete(png_structp png, png_infop info) {
  if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) return png_get_current_pass_number(png) >= 7;
  return png_get_current_row_number(png) >= png_get_image_height(png, info);
}

// libpng warns with one of these, then stops with "Invalid IHDR data".
constexpr const char* kLimitWarnings[] = {libpng_text::kWidthOverLimit, libpng_text::kHeightOverLimit};

bool EndsWith(const char* text, const char* end) {
  size_t n = strlen(text), m = strlen(end);
  return n >= m && strcmp(text + n - m, end) == 0;
}

png_uint_32 ToLimit(RBInteger value) {
  // PNG's sizes end at 2^31 - 1 and libpng takes nothing above.
  return static_cast<uint64_t>(value) > PNG_UINT_31_MAX ? PNG_UINT_31_MAX : static_cast<png_uint_32>(value);
}

RBInteger ToInteger(uint64_t value) {
  return value > static_cast<uint64_t>(INTPTR_MAX) ? INTPTR_MAX : static_cast<RBInteger>(value);
}

bool HasState(const PNGReader& r) { return r.Core.Png != nullptr; }

PNGReader& ReaderOf(PNGCore& core) { return *ReaderOfCore(&core); }

// Every reader's hooks. A read again after the fast path fell back meets
// the warnings of the first read again: the program has had those.
const char* ReaderWarningHook(PNGCore& core, png_struct* png, const char* message) {
  PNGReader& r = ReaderOf(core);
  NoteFrameWarning(r, png, message);
  if (r.WatchesLimits) {
    NoteLimitWarning(r, png, message);
    message = BudgetWarning(r, png, message);
  }
  if (!message) return nullptr;
  if (r.WarningsToSkip > 0) {
    --r.WarningsToSkip;
    return nullptr;
  }
  ++r.WarningsRaised;
  return message;
}

// The fast path's fallback is not the program's error: the read goes again.
const char* ReaderErrorHook(PNGCore& core, const char* message) {
  PNGReader& r = ReaderOf(core);
  if (FastDecodeFellBack(r.Fast)) return nullptr;
  return r.WatchesLimits ? LimitErrorText(r, message) : message;
}

}  // namespace

void WatchReads(PNGReader& r) {
  r.Core.WarningHook = ReaderWarningHook;
  r.Core.ErrorText = ReaderErrorHook;
}

void WatchLimits(PNGReader& r) { r.WatchesLimits = true; }

RBInteger GetMaxWidth(PNGReader& r) { return HasState(r) ? ToInteger(png_get_user_width_max(Png(r))) : 0; }

RBInteger GetMaxHeight(PNGReader& r) { return HasState(r) ? ToInteger(png_get_user_height_max(Png(r))) : 0; }

// libpng's own limit changes from chunk to chunk (the metadata budget may
// lower it for one); the program's stays here.
RBInteger GetMaxChunkBytes(PNGReader& r) { return HasState(r) ? ToInteger(r.MaxChunk) : 0; }

RBInteger GetMaxMetadataBytes(PNGReader& r) { return HasState(r) ? ToInteger(r.Budget.total) : 0; }

// Taken as given: 0 keeps no text, and fails a file with EXIF or a profile.
void SetMaxMetadataBytes(PNGReader& r, RBInteger value) {
  if (HasState(r) && value >= 0) r.Budget.total = static_cast<uint64_t>(value);
}

void SetMaxWidth(PNGReader& r, RBInteger value) {
  if (!HasState(r) || value < 0) return;
  png_structp png = Png(r);
  png_set_user_limits(png, ToLimit(value), png_get_user_height_max(png));
}

void SetMaxHeight(PNGReader& r, RBInteger value) {
  if (!HasState(r) || value < 0) return;
  png_structp png = Png(r);
  png_set_user_limits(png, png_get_user_width_max(png), ToLimit(value));
}

// 0 lifts the cap to PNG's own limit, 2^31 - 1, as does anything above it:
// libpng's own 0 would lift it for the inflated text of zTXt and iTXt too,
// so that a few MB of text could ask for gigabytes.
void SetMaxChunkBytes(PNGReader& r, RBInteger value) {
  if (!HasState(r) || value < 0) return;
  r.MaxChunk = value == 0 ? PNG_UINT_31_MAX : ToLimit(value);
  png_set_chunk_malloc_max(Png(r), r.MaxChunk);
}

void NoteLimitWarning(PNGReader& r, png_struct* png, const char* message) {
  if (!message) return;
  // libpng 1.6 only warns and then allocates the whole chunk anyway (2 GiB
  // for a 41-byte file that claims them): the cap holds only as an error.
  // Only inside an operation is there a frame to return to.
  // The chunks skipped unread cost nothing, and the image data have bounds
  // of their own.
  if (r.Core.Busy && FailsPastMaxChunkBytes(message) && EndsWith(message, libpng_text::kChunkTooLarge))
    png_error(png, message);
  for (const char* warning : kLimitWarnings) {
    if (strcmp(message, warning) == 0) r.LimitWarning = warning;
  }
}

const char* LimitErrorText(PNGReader& r, const char* message) {
  const char* limit = r.LimitWarning;
  r.LimitWarning = nullptr;
  if (limit && message && strcmp(message, libpng_text::kInvalidHeader) == 0) return limit;
  return message;
}

void LimitImageDataRead(png_structp png, size_t length) {
  PNGReader* r = ReaderOf(png);
  if (!r || !r->Core.Info) return;
  if ((png_get_io_state(png) & PNG_IO_MASK_LOC) != PNG_IO_CHUNK_DATA) return;
  if (png_get_io_chunk_type(png) != kIDAT) return;
  if (!ImageComplete(png, static_cast<png_infop>(r->Core.Info))) return;
  r->ImageDataAfterImage += length;
  if (r->ImageDataAfterImage > kMaxImageDataAfterImage) png_error(png, msg::kTooMuchImageData);
}
