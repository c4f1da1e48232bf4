/*
 * Numbers an image's filtered rows from 0 across its passes and translates between row numbers,
 * byte offsets and the caller's pixels. Init builds a table of the passes that have pixels, a
 * plain image being one pass; the lookups search that table, so they need an Init that returned
 * true. The pixel rows are borrowed, so their pointers must stay good while rows are read.
 * RowFilterCursor, sized by Reserve first, hands each row and the one above it to FilterRow.
 */
#include "writer/image_data_rows.h"

#include <png.h>

#include <cstring>

#include "host/checked_size.h"
#include "writer/deflate_settings.h"

namespace {

// Rounds a row's bits up to whole bytes: 10 pixels of 1 bit make 2 bytes. Sizes within 7 bits of
// SIZE_MAX are refused, as the rounding would wrap.
bool RowBytesOf(uint32_t width, int channels, int bitDepth, size_t* rowBytes) {
  size_t bits;
  if (!CheckedMultiply(width, static_cast<size_t>(channels) * static_cast<size_t>(bitDepth), &bits) ||
      bits > SIZE_MAX - 7) {
    return false;
  }
  *rowBytes = (bits + 7) / 8;
  return true;
}

}  // namespace

bool ImageDataRows::Init(const uint8_t* const* rows, uint32_t width, uint32_t height, int channels,
                         int bitDepth, unsigned selection, bool interlaced) {
  *this = ImageDataRows{};
  if (!rows || width == 0 || height == 0 || channels <= 0 || bitDepth <= 0) return false;
  if (interlaced && bitDepth % 8 != 0) return false;
  if (!RowBytesOf(width, channels, bitDepth, &imageRowBytes_)) return false;
  rows_ = rows;
  interlaced_ = interlaced;
  height_ = height;
  pixelBytes_ = static_cast<unsigned>(channels * bitDepth / 8);
  for (int p = 0; p < (interlaced ? 7 : 1); ++p) {
    Pass pass;
    uint32_t columns = width;
    pass.rows = height;
    if (interlaced) {
      pass.firstX = PNG_PASS_START_COL(p), pass.stepX = PNG_PASS_COL_OFFSET(p);
      pass.firstY = PNG_PASS_START_ROW(p), pass.stepY = PNG_PASS_ROW_OFFSET(p);
      columns = PNG_PASS_COLS(width, p);
      pass.rows = PNG_PASS_ROWS(height, p);
    }
    // A 1 by 1 image keeps just the first Adam7 pass. Skipping empty ones keeps firstRow and
    // offset strictly rising, which the backward searches rely on.
    if (columns == 0 || pass.rows == 0) continue;
    if (!RowBytesOf(columns, channels, bitDepth, &pass.rowBytes) || pass.rowBytes == SIZE_MAX) return false;
    pass.filter = MakeRowFilter(pass.rowBytes, channels, bitDepth, selection);
    pass.firstRow = rowCount_;
    pass.offset = bytes_;
    const uint64_t total = SaturatingAdd(bytes_, SaturatingMultiply(uint64_t{pass.rowBytes} + 1, pass.rows));
    if (total == UINT64_MAX) return false;
    bytes_ = total;
    rowCount_ += pass.rows;
    if (pass.rowBytes > longest_) longest_ = pass.rowBytes;
    passes_[passCount_++] = pass;
  }
  return passCount_ > 0;
}

uint64_t ImageDataRows::LibpngDataSize() const {
  return LibpngImageDataSize(imageRowBytes_, height_, bytes_);
}

const ImageDataRows::Pass& ImageDataRows::PassOf(uint64_t row) const {
  int p = passCount_ - 1;
  while (p > 0 && passes_[p].firstRow > row) --p;
  return passes_[p];
}

// Rows past the end give the total, so BytesOf can take RowCount as its last. With 3-byte rows in
// one pass, row 2 starts at 2 * 4 = 8.
uint64_t ImageDataRows::Offset(uint64_t row) const {
  if (row >= rowCount_) return bytes_;
  const Pass& pass = PassOf(row);
  return pass.offset + (row - pass.firstRow) * (static_cast<uint64_t>(pass.rowBytes) + 1);
}

// The inverse of Offset, rounded down: with those same rows, offset 9 lies in row 2.
uint64_t ImageDataRows::RowAt(uint64_t offset) const {
  if (offset >= bytes_) return rowCount_;
  int p = passCount_ - 1;
  while (p > 0 && passes_[p].offset > offset) --p;
  const Pass& pass = passes_[p];
  return pass.firstRow + (offset - pass.offset) / (static_cast<uint64_t>(pass.rowBytes) + 1);
}

const uint8_t* ImageDataRows::Unfiltered(uint64_t row, uint8_t* buffer) const {
  if (!interlaced_) return rows_[row];
  const Pass& pass = PassOf(row);
  // The last Adam7 pass starts at image row 1 and steps by 2, so its third row is image row 5.
  const uint8_t* source = rows_[pass.firstY + (row - pass.firstRow) * pass.stepY];
  const size_t columns = pass.rowBytes / pixelBytes_;
  const size_t step = static_cast<size_t>(pass.stepX) * pixelBytes_;
  source += static_cast<size_t>(pass.firstX) * pixelBytes_;
  uint8_t* out = buffer;
  if (pixelBytes_ == 4) {
    for (size_t x = 0; x < columns; ++x, source += step, out += 4) memcpy(out, source, 4);
  } else {
    for (size_t x = 0; x < columns; ++x, source += step, out += pixelBytes_) memcpy(out, source, pixelBytes_);
  }
  return buffer;
}

void RowFilterCursor::Reserve(const ImageDataRows& rows) {
  const size_t longest = rows.LongestRow();
  current_.resize(longest);
  previous_.resize(longest);
  scratch_.resize(longest + 1);
  zeros_.assign(longest, 0);
  above_ = nullptr;
  next_ = UINT64_MAX;
}

void RowFilterCursor::Filter(const ImageDataRows& rows, uint64_t row, uint8_t* out) {
  const uint8_t* above = zeros_.data();
  // Out of sequence, the row above is fetched anew into previous_; in sequence, above_ already
  // points at it.
  if (!rows.StartsPass(row)) above = next_ == row ? above_ : rows.Unfiltered(row - 1, previous_.data());
  const uint8_t* current = rows.Unfiltered(row, current_.data());
  FilterRow(rows.FilterOf(row), current, above, out, scratch_.data());
  // The row just filtered is the next one's row above; gathered pixels stay
  // where they are, and the next row is gathered into the other buffer.
  above_ = current;
  if (current == current_.data()) current_.swap(previous_);
  next_ = row + 1;
}
