#include "writer/fast_image_data.h"

#include <png.h>

#include <cstring>
#include <new>

#include "host/messages.h"
#include "png/protected_call.h"
#include "writer/deflate_settings.h"
#include "writer/encoder_threads.h"
#include "writer/row_filter.h"
#include "writer/writer.h"

namespace {

void DiscardWrite(png_structp, png_bytep, size_t) {}
void DiscardFlush(png_structp) {}

void StopThreadsOf(png_structp png) {
  PNGCore* core = static_cast<PNGCore*>(png_get_error_ptr(png));
  if (!core) return;
  if (FastImageData* fast = WriterOf(*core).RunningFast) fast->encoder.StopWorkers();
}

void StoppingError(png_structp png, png_const_charp message) {
  StopThreadsOf(png);
  CoreErrorCallback(png, message);
}

void StoppingWarning(png_structp png, png_const_charp message) {
  StopThreadsOf(png);
  CoreWarningCallback(png, message);
}

void InstallStoppingCallbacks(FastImageData& fast, PNGWriter& w) {
  fast.writer = &w;
  w.RunningFast = &fast;
  png_set_error_fn(Png(w), &w.Core, StoppingError, StoppingWarning);
}

// The threads are stopped first, then libpng gets the record's callbacks.
void RemoveStoppingCallbacks(FastImageData& fast) {
  if (!fast.writer) return;
  fast.encoder.StopWorkers();
  png_set_error_fn(Png(*fast.writer), &fast.writer->Core, CoreErrorCallback, CoreWarningCallback);
  fast.writer->RunningFast = nullptr;
  fast.writer = nullptr;
}

bool Prepare(PNGWriter& w, FastImageData& fast, png_structp png, png_infop info) {
  // The header written: the rows were checked against it.
  const uint32_t width = w.FrozenWidth, height = w.FrozenHeight;
  const int depth = static_cast<int>(w.FrozenBitDepth);
  const int colorType = png_get_color_type(png, info);
  // Rows pass through libpng's transformations on its own path; the writer
  // sets none, and its rows are 8-bit.
  if (depth != 8 || width == 0 || height == 0) return false;
  // Progress handlers run a row at a time on the calling thread, never
  // beside threads reading the rows.
  if (RaisesProgress(w.Core)) return false;

  unsigned selection = 0;
  if (w.FilterSet && !LibpngFilterSelection(w.FilterValue, &selection)) return false;
  selection = ImageFilterSelection(selection, colorType, depth, width, height);
  if (!fast.rows.Init(w.Rows, width, height, static_cast<int>(w.FrozenChannels), depth, selection,
                      w.FrozenInterlaced) ||
      fast.rows.LongestRow() >= 0xffffffffu - 1) {
    return false;
  }
  DeflateSettings settings;
  if (!IdatDeflateSettings(w.LevelSet ? w.CompressionLevel : -1, selection, fast.rows.LibpngDataSize(),
                           &settings)) {
    return false;
  }
  size_t chunkSize = png_get_compression_buffer_size(png);
  unsigned threads = EncoderThreads(w.Threads, fast.rows.Bytes(), MachineCores());
  try {
    fast.chunk.resize(chunkSize);
    fast.zeroRow.assign(fast.rows.LongestRow(), 0);
    if (colorType == PNG_COLOR_TYPE_PALETTE && w.FrozenInterlaced)
      fast.passRow.resize(fast.rows.LongestRow());
  } catch (const std::bad_alloc&) {
    return false;
  }
  InstallStoppingCallbacks(fast, w);
  if (fast.encoder.Start(fast.rows, settings, threads, chunkSize, 0)) return true;
  RemoveStoppingCallbacks(fast);
  return false;
}

// libpng takes every row through its own row path with nothing kept, so
// its state ends exactly as png_write_image leaves it (row and pass
// counters, the image data flags png_write_end checks, the palette index
// check). Stored and unfiltered that costs a copy of the rows; other images
// need only a blank row, palette images their own rows for the index check.
// Adam7 rows go in as libpng's row interface takes them without its
// interlace handling: the rows of each pass, reduced.
void PassRowsThroughLibpng(PNGWriter& w, FastImageData& fast, png_structp png, png_infop info) {
  const bool palette = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
  png_set_write_fn(png, nullptr, DiscardWrite, DiscardFlush);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 0);
  for (uint64_t row = 0; row < fast.rows.RowCount(); ++row) {
    png_write_row(png, palette ? fast.rows.Unfiltered(row, fast.passRow.data()) : fast.zeroRow.data());
  }
  png_set_compression_level(png, w.LevelSet ? w.CompressionLevel : PNG_Z_DEFAULT_COMPRESSION);
  InstallDestination(w);
}

// Appends to the IDAT being filled; a full one is written.
void AddToChunks(png_structp png, FastImageData& fast, size_t& fill, const uint8_t* data, size_t size) {
  const size_t chunkSize = fast.chunk.size();
  while (size > 0) {
    if (fill == 0 && size >= chunkSize) {
      png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), data, chunkSize);
      data += chunkSize;
      size -= chunkSize;
      continue;
    }
    size_t take = chunkSize - fill < size ? chunkSize - fill : size;
    memcpy(fast.chunk.data() + fill, data, take);
    fill += take;
    data += take;
    size -= take;
    if (fill == chunkSize) {
      png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), fast.chunk.data(), chunkSize);
      fill = 0;
    }
  }
}

}  // namespace

FastImageData::~FastImageData() { RemoveStoppingCallbacks(*this); }

bool WriteImageDataFast(PNGWriter& w, FastImageData& fast) {
  png_structp png = Png(w);
  png_infop info = static_cast<png_infop>(w.Core.Info);
  if (!Prepare(w, fast, png, info)) return false;
  // From here the image data is ours: a failure is an error, never libpng's
  // path after part of the data was written.
  PassRowsThroughLibpng(w, fast, png, info);
  size_t fill = 0;
  const uint8_t* piece = nullptr;
  size_t size = 0;
  while (fast.encoder.NextPiece(&piece, &size)) AddToChunks(png, fast, fill, piece, size);
  if (fast.encoder.Failed()) png_error(png, libpng_text::kOutOfMemory);
  if (fill > 0) png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), fast.chunk.data(), fill);
  RemoveStoppingCallbacks(fast);
  return true;
}
