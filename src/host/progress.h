// Progress events of the reader and the writer: counted in libpng's row
// callbacks, raised about every 1% of the rows and at the last one.
#pragma once

#include <cstdint>

#include "host/messages.h"
#include "pngzux/abi.h"

// The handler of "Progress(done as Integer, total as Integer) as Boolean";
// true cancels.
typedef bool (*REALprogressHandler)(REALobject, RBInteger done, RBInteger total);

struct ProgressCounter {
  uint64_t done;
  uint64_t total;  // 0 until the first row
};

// Rows libpng passes to its row callback: every row of every interlace pass
// that has pixels (libpng skips the rest without a callback).
uint64_t RowsWithPixels(uint32_t width, uint32_t height, bool interlaced);

// Counts one row; true when an event is due.
bool ProgressDue(ProgressCounter& counter);

constexpr const char* kCancelledMessage = msg::kCancelled;
