// The reader over the fast decode path (fast_decode.h): libpng reads a file
// or a string through it from ApplyOptions on. When the path falls back, the
// operation that met it reads the source again through plain libpng from its
// first byte, to where the operation began, and runs again; the program sees
// libpng's own result, with every event once.
#include <png.h>

#include <cstdlib>
#include <cstring>

#include "png/protected_call.h"
#include "reader/chunk_headers.h"
#include "reader/chunks_read.h"
#include "reader/fast_decode.h"
#include "reader/image_data_count.h"
#include "reader/limits_read.h"
#include "reader/reader.h"

namespace {

// Plain libpng for every read of the process, to compare with or to rule the
// fast path out.
bool PlainDecodeAsked() {
  const char* value = getenv("PNGZUX_DECODE");
  return value && strcmp(value, "plain") == 0;
}

unsigned FastThreads(RBInteger threads) {
  if (threads <= 0) return 0;
  return threads == 1 ? 1 : 2;
}

// The header properties as the program may have set them since ApplyOptions.
struct HeaderProperties {
  RBInteger InterlaceType, ColorType, BitDepth, Interlacing, Height, Width;
};

HeaderProperties PropertiesOf(const PNGReader& r) {
  return {r.InterlaceType, r.ColorType, r.BitDepth, r.Interlacing, r.Height, r.Width};
}

void Restore(PNGReader& r, const HeaderProperties& p) {
  r.InterlaceType = p.InterlaceType;
  r.ColorType = p.ColorType;
  r.BitDepth = p.BitDepth;
  r.Interlacing = p.Interlacing;
  r.Height = p.Height;
  r.Width = p.Width;
}

// What the first read learnt from the chunks, to be learnt again.
void ForgetChunks(PNGReader& r) {
  r.LimitWarning = nullptr;
  r.ChunkType = 0;
  r.ChunkLength = 0;
  r.SeenImageData = false;
  r.sRGBBefore = false;
  r.sRGBFromChunk = false;
  const uint64_t budget = r.Budget.total;
  r.Budget = MetadataBudget{};
  r.Budget.total = budget;
  r.RowsRead = 0;
  r.ImageDataAfterImage = 0;
  r.DecodedColorType = 0;
  r.WarningsToSkip = r.WarningsRaised;
  r.WarningsRaised = 0;
}

// A fresh read state with the settings the program gave the old one.
bool RenewReadState(PNGReader& r) {
  png_structp old = Png(r);
  png_infop oldInfo = Info(r);
  const png_uint_32 maxWidth = png_get_user_width_max(old), maxHeight = png_get_user_height_max(old);
  png_destroy_read_struct(&old, &oldInfo, nullptr);
  r.Core.Png = nullptr;
  r.Core.Info = nullptr;
  if (!MakeReadState(r)) return false;
  if (r.ReportsMetadata && !KeepReportedChunks(r)) return false;
  png_structp png = Png(r);
  png_set_user_limits(png, maxWidth, maxHeight);
  png_set_chunk_malloc_max(png, r.MaxChunk);
  ReadSourceFromStart(r);
  return true;
}

// Rows the first read handed out, read again and dropped.
bool SkipRows(PNGReader& r, uint64_t rows) {
  if (rows == 0) return true;
  png_structp png = Png(r);
  const size_t rowBytes = png_get_rowbytes(png, Info(r));
  unsigned char* row = static_cast<unsigned char*>(malloc(rowBytes ? rowBytes : 1));
  if (!row) return false;
  PNGReader* record = &r;
  // Once every row was handed out, the image stands: what goes wrong now
  // is a warning, as in png_read_end.
  if (rows == TotalRows(r)) r.Core.Now = Stage::kTail;
  const bool read = Protected(r, [&] {
    while (record->RowsRead < rows) {
      png_read_row(png, row, nullptr);
      ++record->RowsRead;
    }
  });
  free(row);
  return read;
}

}  // namespace

void AttachFastPath(PNGReader& r) {
  if (r.Fast || r.ReadAgain || r.AllowDamaged || PlainDecodeAsked()) return;
  if (!r.FileStream && !r.Source.DataBytes) return;
  // Before the component reads the source on a thread of its own.
  CountImageDataFromStart(r);
  FastDecodeOptions options;
  options.Threads = FastThreads(r.Threads);
  options.BeforeRead = LimitImageDataRead;
  options.AfterRead = NoteRead;
  FastDecode* fast =
      r.FileStream ? NewFastDecode(r.FileStream, options)
                   : NewFastDecode(r.Source.DataBytes, static_cast<size_t>(r.Source.DataLength), options);
  // Without memory for it, plain libpng reads as ever.
  if (!fast) return;
  png_structp png = Png(r);
  if (!Protected(r, [fast, png] { AttachFastDecode(fast, png); })) {
    DeleteFastDecode(fast);
    return;
  }
  r.Fast = fast;
}

void StopFastPath(PNGReader& r) {
  DeleteFastDecode(r.Fast);
  r.Fast = nullptr;
}

bool ReadAgainAfterFallback(PNGReader& r, uint64_t rows) {
  if (!FastDecodeFellBack(r.Fast) || r.Core.Cancelled || r.Core.Busy) return false;
  StopFastPath(r);
  r.ReadAgain = true;
  const HeaderProperties properties = PropertiesOf(r);
  ForgetChunks(r);
  r.Core.Now = Stage::kSourceOpen;
  // Progress was raised for the rows the first read handed out: the rows
  // read again raise none.
  const bool readAgain = RenewReadState(r) && ReadHeader(r) && SkipRows(r, rows);
  if (!readAgain) {
    r.Core.Now = Stage::kFailed;
    return false;
  }
  Advance(r.Core, Stage::kInfoDone);
  if (rows > 0) Restore(r, properties);
  WatchProgress(r.Core, true);
  return true;
}
