// The rows into libpng: all at once (WriteRows), one at a time (WriteRow),
// and the image's end. The refusals (host/messages.h) go through libpng's
// error path like libpng's own (png_error inside the recovery point), so
// every refused write raises Error and the operation fails; WriteRow, which
// has no result, is refused the same way. Nothing is read or written before
// the check. png_write_image before png_write_info writes nothing at all,
// without a word: the rows are refused then.
#include <png.h>

#include <climits>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "host/checked_size.h"
#include "host/entry_points.h"
#include "host/messages.h"
#include "png/protected_call.h"
#include "writer/fast_image_data.h"
#include "writer/memory_destination.h"
#include "writer/writer.h"

namespace {

// Bytes libpng reads for one row of the written header: full rows without
// interlacing or under libpng's interlace handling, otherwise the row of the
// reduced image of the pass libpng is in.
size_t RowBytesNow(const PNGWriter& w, bool interlaceHandling) {
  size_t width = w.FrozenWidth;
  if (w.FrozenInterlaced && !interlaceHandling) {
    int pass = png_get_current_pass_number(Png(w));
    if (pass < 7) width = PNG_PASS_COLS(w.FrozenWidth, pass);
  }
  // Samples below 8 bits share bytes; 16-bit samples take two.
  size_t samples;
  if (!CheckedMultiply(width, w.FrozenChannels, &samples)) return SIZE_MAX;
  size_t bits;
  if (!CheckedMultiply(samples, w.FrozenBitDepth, &bits) || bits > SIZE_MAX - 7) return SIZE_MAX;
  return (bits + 7) / 8;
}

// Every row of the written header has gone to libpng: it has left the last
// pass, or the last row of an image without interlacing.
bool ImageComplete(const PNGWriter& w) {
  png_const_structrp png = Png(w);
  if (w.FrozenInterlaced) return png_get_current_pass_number(png) >= 7;
  return png_get_current_row_number(png) >= w.FrozenHeight;
}

bool InfoWritten(const PNGWriter& w) { return w.Core.Now >= Stage::kInfoDone; }
bool ImageDataFailed(const PNGWriter& w) { return w.Core.Now == Stage::kImageData; }

// The program changed a property the written header came from: its rows
// would be of another image than the one the file announces.
bool HeaderPropertiesChanged(const PNGWriter& w) {
  return w.Width != w.InfoWidth || w.Height != w.InfoHeight || w.Type != w.InfoType ||
         BitDepthProperty(w) != w.InfoBitDepth;
}

bool RowsStarted(const PNGWriter& w) {
  png_const_structrp png = Png(w);
  return png_get_current_pass_number(png) != 0 || png_get_current_row_number(png) != 0;
}

// Every row is there, as long as the written header's rows (FrozenHeight
// rows of FrozenWidth pixels; FrozenInterlaced tells whether libpng runs
// its passes). Runs under the recovery point; images without interlacing
// take the writer's own filtering and compression on threads.
void EncodeRows(PNGWriter& r, FastImageData& fast) {
  r.InterlaceHandling = true;      // png_write_image switches it on
  r.Core.Now = Stage::kImageData;  // until libpng comes back
  if (!WriteImageDataFast(r, fast)) png_write_image(Png(r), r.Rows);
  r.Core.Now = Stage::kInfoDone;
}

}  // namespace

bool WriteRows(PNGWriter& w) {
  if (!Callable(w)) return false;
  int32_t usable = w.RowSource ? RefreshBorrowedRows(w) : w.RowCount;
  // Threads and buffers of the writer's own image data path live here, so
  // they are stopped and freed however the body below leaves.
  FastImageData fast;
  FastImageData* fastData = &fast;
  return Protected(w, [&r = w, usable, fastData] {
    png_structp png = Png(r);
    // png_write_image takes the height of the header it wrote, and nothing
    // at all before WriteInfo: the rows are checked against that header.
    if (!InfoWritten(r)) png_error(png, msg::kInfoBeforeRows);
    if (!HasDestination(r)) png_error(png, msg::kNoDestination);
    if (HeaderPropertiesChanged(r)) png_error(png, msg::kHeaderPropertiesFixed);
    // png_write_image starts at the first row whatever libpng has had.
    if (Ended(r) || RowsStarted(r)) png_error(png, msg::kRowsStarted);
    if (!r.Rows || usable <= 0) png_error(png, msg::kNoRows);
    if (static_cast<uint32_t>(usable) < r.FrozenHeight) png_error(png, msg::kTooFewRows);
    if (r.RowLength < RowBytesNow(r, true)) png_error(png, msg::kRowTooShort);
    if (ImageDataFailed(r)) png_error(png, msg::kImageDataFailed);
    EncodeRows(r, *fastData);
    return true;
  });
}

void WriteRow(PNGWriter& w, const void* row, RBInteger available) {
  Protected(w, [&r = w, row, available] {
    png_structp png = Png(r);
    if (!row) png_error(png, msg::kRowWithoutBytes);
    if (!InfoWritten(r)) png_error(png, msg::kInfoBeforeRows);
    if (!HasDestination(r)) png_error(png, msg::kNoDestination);
    if (HeaderPropertiesChanged(r)) png_error(png, msg::kHeaderPropertiesFixed);
    if (Ended(r) || ImageComplete(r)) png_error(png, msg::kImageComplete);
    // libpng reads a whole row: a block the host cannot measure might be
    // shorter.
    if (available < 0) png_error(png, msg::kRowSizeUnknown);
    if (static_cast<uint64_t>(available) < RowBytesNow(r, r.InterlaceHandling)) png_error(png, msg::kRowTooShort);
    if (ImageDataFailed(r)) png_error(png, msg::kImageDataFailed);
    r.Core.Now = Stage::kImageData;  // until libpng comes back
    png_write_row(png, static_cast<png_const_bytep>(row));
    r.Core.Now = Stage::kInfoDone;
    return true;
  });
}

bool WriteEnd(PNGWriter& w) {
  return Protected(w, [&r = w] {
    png_structp png = Png(r);
    if (!HasDestination(r)) png_error(png, msg::kNoDestination);
    if (Ended(r)) png_error(png, msg::kImageEnded);
    // Before any row libpng refuses with its own text.
    if (ImageDataFailed(r)) png_error(png, msg::kImageDataFailed);
    if (InfoWritten(r) && RowsStarted(r) && !ImageComplete(r)) png_error(png, msg::kImageIncomplete);
    // libpng 1.6 writes eXIf in png_write_end as well as in png_write_info,
    // and PNG allows one, before the image data: it went out with the
    // information.
    png_set_invalid(png, Info(r), PNG_INFO_eXIf);
    png_write_end(png, Info(r));
    r.Core.Now = Stage::kEnded;
    // The PNG is complete: the file replaces the old one now. A full disk
    // shows here, not as a truncated file behind a true result.
    if (!CommitFileDestination(r)) png_error(png, libpng_text::kWriteError);
    return true;
  });
}

void WriteRow(PNGWriter& w, REALmemoryBlock row) {
  if (!row) return;
  WriteRow(w, memoryBlockGetPtr(row), memoryBlockGetSize(row));
}
