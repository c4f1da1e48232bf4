// Undoes the PNG row filters (the PNG standard, section 9) of the inflated
// image data in whole rows, in place, and marks each row unfiltered (filter
// type 0): libpng, handed these rows, has nothing left to undo and delivers
// the same bytes. The rows go in order, a run of whole rows at a time, and
// each run may be done on any thread, one at a time. It touches only the
// rows and its own buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "reader/image_data_size.h"
#include "reader/row_filters.h"

class RowUnfilter {
 public:
  // A place among the rows: the pass, its rows left and their size.
  struct Cursor {
    int pass = -1;
    uint64_t rowsLeft = 0;
    size_t rowBytes = 0;  // the filter byte included
  };

  explicit RowUnfilter(const PngHeader& header);
  RowUnfilter(const RowUnfilter&) = delete;
  RowUnfilter& operator=(const RowUnfilter&) = delete;
  // False without memory for its rows.
  bool Init();

  // On the first row.
  Cursor First() const;
  // Bytes of the whole rows from *at on that fit in `capacity`, at least
  // the next row whatever its size (0 once every row has gone by); *at
  // moves past them.
  size_t TakeWholeRows(Cursor* at, size_t capacity) const;
  // Unfilters the next run of rows, `size` bytes of whole rows; false at a
  // filter type the PNG standard does not define (which libpng refuses).
  bool Apply(unsigned char* rows, size_t size);

 private:
  // The cursor on the next row, across passes; false after the last.
  bool Next(Cursor* at) const;
  // One row's bytes after its filter byte, with the row above's.
  bool UnfilterRow(unsigned char filter, unsigned char* row, const unsigned char* above, size_t length) const;

  PngHeader header_;
  unsigned pixelBytes_;
  SimdRowFilters simd_;
  Cursor at_;                              // the row Apply unfilters next
  bool passStart_ = true;                  // its row above is zero
  std::unique_ptr<unsigned char[]> up_;    // the last row of the run before
  std::unique_ptr<unsigned char[]> zero_;  // the row above a pass's first
  size_t longestRow_ = 0;
};
