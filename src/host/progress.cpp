/*
 * Counts the row callbacks an image will cause and thins them out to progress events.
 */
#include "host/progress.h"

#include <png.h>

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
  // Also keeps step from being 0 in the modulo below.
  if (counter.total == 0) return false;
  // At most about 100 events, whatever the image's size.
  uint64_t step = (counter.total + 99) / 100;
  // A total of 250 gives step 3: events at 3, 6 and so on to 249, then at 250.
  return counter.done % step == 0 || counter.done == counter.total;
}
