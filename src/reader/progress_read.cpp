/*
 * Reports decoded rows to a host handler, which can cancel the read by returning true.
 * InstallReadProgress hooks ReadRowDone into libpng, which finds its reader again through the
 * error pointer.
 */
#include <png.h>

#include <cstddef>

#include "png/protected_call.h"
#include "reader/reader.h"

namespace {

// Called by png_read_row after each row that has pixels. Its frame holds
// only trivially destructible locals: png_error leaves it by longjmp.
void ReadRowDone(png_structp png, png_uint_32, int) {
  PNGCore* core = static_cast<PNGCore*>(png_get_error_ptr(png));
  if (!core || !core->Owner) return;
  PNGReader* r = ReaderOfCore(core);
  if (!r->ProgressHandler) return;
  ProgressCounter& progress = r->Progress;
  // Worked out on the first reported row, when libpng's info already holds the size and
  // interlacing; later rows reuse it.
  if (progress.total == 0) {
    png_infop info = Info(*r);
    progress.total = RowsWithPixels(png_get_image_width(png, info), png_get_image_height(png, info),
                                    png_get_interlace_type(png, info) != PNG_INTERLACE_NONE);
  }
  if (!ProgressDue(progress)) return;
  if (r->ProgressHandler(core->Owner, static_cast<RBInteger>(progress.done),
                         static_cast<RBInteger>(progress.total))) {
    // Set before png_error, which does not return here.
    r->Cancelled = true;
    png_error(png, kCancelledMessage);
  }
}

}  // namespace

void InstallReadProgress(PNGReader& r, REALprogressHandler handler) {
  if (!r.Core.Png || !handler) return;
  r.ProgressHandler = handler;
  r.Core.OtherEvents = true;
  png_set_read_status_fn(Png(r), ReadRowDone);
}
