#include "reader/chunk_headers.h"

#include <cstdint>

#include "png/chunks.h"
#include "png/protected_call.h"
#include "reader/metadata_budget.h"
#include "reader/reader.h"

namespace {

bool HassRGB(const PNGReader& r) { return png_get_valid(Png(r), Info(r), PNG_INFO_sRGB) != 0; }

}  // namespace

void NoteRead(png_structp png, const png_byte* bytes, size_t length) {
  if (length != 8 || (png_get_io_state(png) & PNG_IO_MASK_LOC) != PNG_IO_CHUNK_HDR) return;
  PNGReader* r = ReaderOf(png);
  if (!r || !r->Core.Info) return;
  // libpng takes an ICC profile it knows as sRGB for an sRGB chunk; only a
  // chunk of the file's own that gave it the colour space counts as one.
  if (r->ChunkType == ksRGB && !r->sRGBBefore && HassRGB(*r)) r->sRGBFromChunk = true;
  const uint32_t type = ReadBigEndian32(bytes + 4);
  BudgetChunkHeader(*r, png, type, ReadBigEndian32(bytes));
  r->ChunkType = type;
  r->ChunkLength = ReadBigEndian32(bytes);
  if (type == kIDAT) r->SeenImageData = true;
  // After the image data libpng ignores sRGB.
  if (type == ksRGB) r->sRGBBefore = r->SeenImageData || HassRGB(*r);
}
