#include "png/progress.h"

#include <png.h>

#include "host/messages.h"
#include "png/core.h"

namespace {

struct ProgressCall {
  REALprogressHandler handler;
  REALobject owner;
  RBInteger done, total;
  RBBoolean answer;
};

void CallProgressHandler(void* data) {
  ProgressCall& call = *static_cast<ProgressCall*>(data);
  call.answer = call.handler(call.owner, call.done, call.total);
}

// Called by png_read_row and png_write_row after each row that has pixels.
// Its frame holds only trivially destructible locals: png_error leaves it by
// longjmp. It counts every row, so that a handler added part-way through an
// image is told the rows done so far.
void RowDone(png_structp png, png_uint_32, int) {
  PNGCore* core = static_cast<PNGCore*>(png_get_error_ptr(png));
  if (!core) return;
  if (!ProgressDue(core->Progress) || !RaisesProgress(*core) || core->PendingException) return;
  ProgressCall call{core->ProgressHandler, core->Owner, static_cast<RBInteger>(core->Progress.done),
                    static_cast<RBInteger>(core->Progress.total), 0};
  // A handler that raised ends the operation as a cancel does, with no
  // event after it.
  if (!CallHandler(*core, CallProgressHandler, &call)) png_error(png, msg::kHandlerRaised);
  if (call.answer) {
    core->Cancelled = true;
    png_error(png, msg::kCancelled);
  }
}

}  // namespace

uint64_t RowsWithPixels(uint32_t width, uint32_t height, bool interlaced) {
  if (!interlaced) return height;
  uint64_t rows = 0;
  for (int pass = 0; pass < 7; ++pass) {
    if (PNG_PASS_COLS(width, pass) > 0) rows += PNG_PASS_ROWS(height, pass);
  }
  return rows;
}

bool ProgressDue(ProgressCounter& counter) {
  ++counter.done;
  if (counter.total == 0) return false;
  // At most about 100 events, whatever the image's size.
  uint64_t step = (counter.total + 99) / 100;
  return counter.done % step == 0 || counter.done == counter.total;
}

void WatchProgress(PNGCore& core, bool reader) {
  png_structp png = static_cast<png_structp>(core.Png);
  if (!png || !core.Owner || !core.Handlers) return;
  if (reader) {
    png_set_read_status_fn(png, RowDone);
  } else {
    png_set_write_status_fn(png, RowDone);
  }
}

void WatchWriteRows(PNGCore& core, png_structp png) {
  if (png && core.Owner && core.Handlers) png_set_write_status_fn(png, RowDone);
}

void SetProgressTotal(PNGCore& core, uint32_t width, uint32_t height, bool interlaced) {
  core.Progress.total = RowsWithPixels(width, height, interlaced);
}

bool RaisesProgress(const PNGCore& core) { return core.ProgressHandler && core.Owner; }
