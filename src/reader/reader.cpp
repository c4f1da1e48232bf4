/*
 * Manages a PNGReader's life: Init prepares the record and its libpng state, OpenRead picks a
 * source, ReadImageEnd reads what follows the image, and Finish releases everything. Libpng calls
 * that may raise errors run under Protected, which turns them into false.
 */
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/entry_points.h"
#include "png/protected_call.h"
#include "reader/chunks_read.h"
#include "reader/metadata_budget.h"
#include "reader/reader.h"

PNGReader* ReaderOf(png_structp png) { return ReaderOfCore(static_cast<PNGCore*>(png_get_error_ptr(png))); }

uint64_t TotalRows(const PNGReader& r) {
  // Widened before multiplying: 1,000,000,000 rows in 7 passes exceed 32 bits. Gives 0 until
  // DecodedPasses is set.
  return static_cast<uint64_t>(png_get_image_height(Png(r), Info(r))) * r.DecodedPasses;
}

bool Init(PNGReader& r, REALobject owner, HandlerLookup handlers) {
  r = PNGReader{};
  // Both limits are set before MakeReadState, because libpng then allocates through BudgetMalloc
  // with this record.
  r.MaxChunk = kMaxChunkBytes;
  r.Budget.total = kMaxMetadataBytes;
  if (!InitCore(r.Core, owner, handlers)) return false;
  r.Core.ErrorIsFinal = true;
  WatchReads(r);
  return MakeReadState(r);
}

bool MakeReadState(PNGReader& r) {
  png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &r.Core, CoreErrorCallback,
                                             CoreWarningCallback, &r, BudgetMalloc, BudgetFree);
  r.Core.Png = png;
  if (!png) return false;
  // libpng 1.6 answers a failed allocation here with null, not an error.
  r.Core.Info = png_create_info_struct(png);
  if (!r.Core.Info) return false;
  return Protected(r, [png] { ApplyChunkPolicy(png); });
}

void Finish(PNGReader& r) {
  ReleaseCore(r.Core, true);
  ReleaseSources(r);
  ReleaseFrames(r);
  REALUnlockObject(r.Pict);
  REALUnlockObject(r.Mask);
  r = PNGReader{};
}

void TakePictures(PNGReader& r, REALpicture* picture, REALpicture* mask) {
  *picture = r.Pict;
  *mask = r.Mask;
  // The references now belong to the caller; clearing the fields keeps Finish from unlocking them.
  r.Pict = nullptr;
  r.Mask = nullptr;
}

bool OpenRead(PNGReader& r, REALfolderItem file, REALstring data) {
  if (data && OpenReadString(r, data)) return true;
  return file && OpenReadFile(r, file);
}

void ReadImageEnd(PNGReader& r) {
  const uint64_t rows = TotalRows(r);
  do {
    // Fetched anew on each turn, since ReadAgainAfterFallback replaces the libpng state and older
    // pointers would be stale.
    png_structp png = Png(r);
    png_infop info = Info(r);
    r.Core.Now = Stage::kTail;
    if (Protected(r, [png, info] { png_read_end(png, info); })) {
      r.Core.Now = Stage::kEnded;
      return;
    }
  } while (ReadAgainAfterFallback(r, rows));
}
