// Progress events of the reader and the writer, in one place: libpng's row
// callback counts the rows that have pixels, raises the owner's Progress
// about every 1% of them and at the last, and ends the running operation
// with Error "Cancelled" when the handler asks.
#pragma once

#include <cstdint>

#include "pngzux/abi.h"

struct PNGCore;
struct png_struct_def;

// The handler of "Progress(done as Integer, total as Integer) as Boolean";
// true cancels.
typedef RBBoolean (*REALprogressHandler)(REALobject, RBInteger done, RBInteger total);

struct ProgressCounter {
  uint64_t done;
  uint64_t total;  // 0 until the header is fixed
};

// Rows libpng passes to its row callback: every row of every interlace pass
// that has pixels (libpng skips the rest without a callback).
uint64_t RowsWithPixels(uint32_t width, uint32_t height, bool interlaced);

// Counts one row; true when an event is due.
bool ProgressDue(ProgressCounter& counter);

// On a record with an owner, libpng's read or write state calls the row
// callback after each row: it counts them, and raises Progress when the
// running operation found a handler as it started (RunProtected asks).
void WatchProgress(PNGCore& core, bool reader);
// Another libpng write state of the same record (an animation's frame)
// counts its rows into the core's progress too.
void WatchWriteRows(PNGCore& core, png_struct_def* png);
// The rows to come, once the header is fixed (ApplyOptions, WriteInfo).
void SetProgressTotal(PNGCore& core, uint32_t width, uint32_t height, bool interlaced);
// Progress events are raised for this core: an encoder of its own must then
// leave the rows to libpng's row path, one at a time, on the calling thread.
bool RaisesProgress(const PNGCore& core);
