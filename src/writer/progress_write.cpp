#include <png.h>

#include <cstddef>

#include "writer/writer.h"

namespace {

// Called by png_write_row after each row that has pixels. Its frame holds
// only trivially destructible locals: png_error leaves it by longjmp.
void WriteRowDone(png_structp png, png_uint_32, int) {
  PNGCore* core = static_cast<PNGCore*>(png_get_error_ptr(png));
  if (!core || !core->Owner) return;
  PNGWriter* w = &WriterOf(*core);
  if (!w->ProgressHandler) return;
  ProgressCounter& progress = w->Progress;
  if (progress.total == 0) progress.total = RowsWithPixels(w->FrozenWidth, w->FrozenHeight, w->FrozenInterlaced);
  if (!ProgressDue(progress)) return;
  if (w->ProgressHandler(core->Owner, static_cast<RBInteger>(progress.done),
                         static_cast<RBInteger>(progress.total))) {
    png_error(png, kCancelledMessage);
  }
}

}  // namespace

void InstallWriteProgress(PNGWriter& w, REALprogressHandler handler) {
  if (!w.Core.Png || !handler) return;
  w.ProgressHandler = handler;
  w.Core.OtherEvents = true;
  png_set_write_status_fn(static_cast<png_structp>(w.Core.Png), WriteRowDone);
}
