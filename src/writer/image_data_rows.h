// The rows of an image's data in the order libpng hands them to zlib: the
// image's rows top to bottom, or, for Adam7, the rows of its seven reduced
// images (passes) one pass after the other, each filtered against the row
// above it in its own pass (zeros above a pass's first row). Passes without
// pixels have no rows, as libpng skips them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "writer/row_filter.h"

class ImageDataRows {
 public:
  // rows: the image's height rows, each at least the row bytes of width
  // pixels. Adam7 takes whole bytes a pixel (bit depth 8 or 16). False for
  // a layout that cannot be, or whose size does not fit.
  bool Init(const uint8_t* const* rows, uint32_t width, uint32_t height, int channels, int bitDepth,
            unsigned selection, bool interlaced);

  uint64_t RowCount() const { return rowCount_; }
  // Filtered bytes of all rows: a filter type byte and the row's bytes each.
  uint64_t Bytes() const { return bytes_; }
  // libpng's measure of them, which narrows the window of small images.
  uint64_t LibpngDataSize() const;
  // The unfiltered bytes of the longest row.
  size_t LongestRow() const { return longest_; }
  size_t FilteredLength(uint64_t row) const { return PassOf(row).rowBytes + 1; }
  uint64_t Offset(uint64_t row) const;
  // The row whose filtered bytes hold this offset (RowCount past the end).
  uint64_t RowAt(uint64_t offset) const;
  // Filtered bytes of rows first to last - 1.
  uint64_t BytesOf(uint64_t first, uint64_t last) const { return Offset(last) - Offset(first); }
  // The unfiltered bytes of row: the image's own row, or the pixels of a
  // pass gathered into buffer (LongestRow bytes).
  const uint8_t* Unfiltered(uint64_t row, uint8_t* buffer) const;
  // The first row of its pass: it is filtered against zeros.
  bool StartsPass(uint64_t row) const { return PassOf(row).firstRow == row; }
  const RowFilter& FilterOf(uint64_t row) const { return PassOf(row).filter; }

 private:
  struct Pass {
    uint64_t firstRow = 0;
    uint64_t offset = 0;  // filtered bytes before its first row
    uint32_t rows = 0;
    uint32_t firstY = 0, stepY = 1, firstX = 0, stepX = 1;
    size_t rowBytes = 0;
    RowFilter filter{};
  };
  const Pass& PassOf(uint64_t row) const;

  const uint8_t* const* rows_ = nullptr;
  unsigned pixelBytes_ = 0;
  bool interlaced_ = false;
  Pass passes_[7];
  int passCount_ = 0;
  uint64_t rowCount_ = 0;
  uint64_t bytes_ = 0;
  size_t longest_ = 0;
  size_t imageRowBytes_ = 0;
  uint32_t height_ = 0;
};

// Filters consecutive rows of an ImageDataRows: each row's row above is the
// one filtered before it, kept, so a pass's pixels are gathered once.
class RowFilterCursor {
 public:
  // May throw std::bad_alloc.
  void Reserve(const ImageDataRows& rows);
  // out receives FilteredLength(row) bytes.
  void Filter(const ImageDataRows& rows, uint64_t row, uint8_t* out);

 private:
  std::vector<uint8_t> current_, previous_, scratch_, zeros_;
  const uint8_t* above_ = nullptr;  // unfiltered bytes of row next_ - 1
  uint64_t next_ = UINT64_MAX;
};
