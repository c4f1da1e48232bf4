#include <png.h>

#include <cstdint>

#include "host/entry_points.h"
#include "png/protected_call.h"
#include "reader/reader.h"

namespace {

constexpr size_t kMaxNewRowBlock = 0x7FFFFFFE;

// Rows come after ApplyOptions, and only as many as libpng has.
bool CanReadRow(const PNGReader& r) {
  return Ready(r) && HeaderRead(r) && !r.Canvas.Pixels && r.RowsRead < RowsOfCurrentImage(r);
}

// A frame's rows are as wide as the frame; 4 or 8 bytes a pixel.
size_t RowSize(const PNGReader& r) {
  if (!r.RowFrames) return png_get_rowbytes(Png(r), Info(r));
  return size_t(CurrentRowWidth(r)) * (r.Decoded16 ? 8 : 4);
}

// The bytes of a caller's block when it holds a full row; null otherwise.
// A block whose size the host cannot tell (-1) is refused too: libpng would
// write RowBytes bytes into it blindly.
uint8_t* RowTarget(const PNGReader& r, REALmemoryBlock block) {
  if (!block) return nullptr;
  RBInteger size = memoryBlockGetSize(block);
  if (size < 0 || static_cast<uint64_t>(size) < RowSize(r)) return nullptr;
  return static_cast<uint8_t*>(memoryBlockGetPtr(block));
}

// png_read_row writes only the pixels of the current interlace pass, so a
// caller passing the same block for an image row in every pass gets it whole.
// When the fast path falls back, the row is read again by plain libpng.
bool ReadRowInto(PNGReader& r, uint8_t* bytes) {
  PNGReader* record = &r;
  for (;;) {
    png_structp png = Png(r);
    if (Protected(r, [&] {
          png_read_row(png, bytes, nullptr);
          ++record->RowsRead;
        })) {
      break;
    }
    if (!ReadAgainAfterFallback(r, r.RowsRead)) return false;
  }
  if (r.RowsRead == RowsOfCurrentImage(r) && LastRowsOfFile(r)) ReadImageEnd(r);
  return true;
}

// Byte x becomes byte 4x + 3 (alpha), or its complement (mask); in place from
// the front, safe because 4x + 3 is never below x.
bool ReadRowAlpha(PNGReader& r, REALmemoryBlock block, bool complement) {
  if (!CanReadRow(r)) return false;
  uint8_t* bytes = RowTarget(r, block);
  if (!bytes || !ReadRowInto(r, bytes)) return false;
  const uint32_t width = CurrentRowWidth(r);
  const uint8_t flip = complement ? 0xFF : 0x00;
  // 16-bit rows give the alpha's high byte, at 8x + 6.
  const size_t stride = r.Decoded16 ? 8 : 4;
  const size_t alpha = stride - (r.Decoded16 ? 2 : 1);
  for (uint32_t x = 0; x < width; ++x) bytes[x] = bytes[stride * x + alpha] ^ flip;
  return true;
}

}  // namespace

// A pure query (no recovery point): 0 until ApplyOptions has fixed the
// transformations, since libpng's info holds the file's own row size before.
RBInteger GetRowBytes(PNGReader& r) {
  if (!r.Core.Png || !r.Core.Info || !HeaderRead(r)) return 0;
  size_t size = RowSize(r);
  return size > static_cast<size_t>(INTPTR_MAX) ? 0 : static_cast<RBInteger>(size);
}

REALmemoryBlock ReadNewRow(PNGReader& r) {
  if (!CanReadRow(r)) return nullptr;
  size_t size = RowSize(r);
  if (size == 0 || size > kMaxNewRowBlock) return nullptr;
  REALmemoryBlock block = newMemoryBlock(static_cast<RBInteger>(size));
  if (!block) return nullptr;
  // The size asked for, unless the host says otherwise.
  RBInteger made = memoryBlockGetSize(block);
  uint8_t* bytes = made >= 0 && static_cast<uint64_t>(made) < size
                       ? nullptr
                       : static_cast<uint8_t*>(memoryBlockGetPtr(block));
  if (!bytes || !ReadRowInto(r, bytes)) {
    REALUnlockObject(block);
    return nullptr;
  }
  return block;
}

bool ReadRow(PNGReader& r, REALmemoryBlock block) {
  if (!CanReadRow(r)) return false;
  uint8_t* bytes = RowTarget(r, block);
  return bytes && ReadRowInto(r, bytes);
}

bool ReadRowMaskOnly(PNGReader& r, REALmemoryBlock block) { return ReadRowAlpha(r, block, true); }

bool ReadRowAlphaOnly(PNGReader& r, REALmemoryBlock block) { return ReadRowAlpha(r, block, false); }
