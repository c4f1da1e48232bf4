/*
 * Rebuilds PNG rows from their filtered bytes, in place. The constructor finds the longest row
 * over the interlace passes and sets the cursor on the first row; Init must then succeed before
 * Apply, which uses both buffers. Apply takes the runs in file order and carries the last row over
 * in up_, while TakeWholeRows moves a cursor of the caller's, so runs can be measured ahead of the
 * unfiltering.
 */
#include "reader/row_unfilter.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Each adds its predictor to the row's bytes, left to right: `left` bytes
// back for the pixel before, `above` for the row before.
void Sub(unsigned char* row, size_t length, unsigned left) {
  for (size_t i = left; i < length; ++i) row[i] = static_cast<unsigned char>(row[i] + row[i - left]);
}

void Up(unsigned char* row, const unsigned char* above, size_t length) {
  for (size_t i = 0; i < length; ++i) row[i] = static_cast<unsigned char>(row[i] + above[i]);
}

void Average(unsigned char* row, const unsigned char* above, size_t length, unsigned left) {
  size_t i = 0;
  for (; i < left && i < length; ++i) row[i] = static_cast<unsigned char>(row[i] + (above[i] >> 1));
  // The sum is an int, so it does not wrap before it is halved: 200 and 100 give 150, not 22.
  for (; i < length; ++i) row[i] = static_cast<unsigned char>(row[i] + ((row[i - left] + above[i]) >> 1));
}

void Paeth(unsigned char* row, const unsigned char* above, size_t length, unsigned left) {
  size_t i = 0;
  // No pixel to the left: the predictor is the byte above.
  for (; i < left && i < length; ++i) row[i] = static_cast<unsigned char>(row[i] + above[i]);
  for (; i < length; ++i) {
    const int a = row[i - left], b = above[i], c = above[i - left];
    // Distances of a + b - c from a, b and c. With a = 10, b = 20, c = 12 they are 8, 2 and 6, so
    // b is the predictor. Ties go to a, then b, and that order decides the bytes.
    const int pa = abs(b - c), pb = abs(a - c), pc = abs(a + b - 2 * c);
    const int predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    row[i] = static_cast<unsigned char>(row[i] + predictor);
  }
}

void Simd(RowFilterFunction f, unsigned char* row, const unsigned char* above, size_t length) {
  png_row_info info{};
  info.rowbytes = length;
  f(&info, row, above);
}

}  // namespace

RowUnfilter::RowUnfilter(const PngHeader& header)
    : header_(header),
      pixelBytes_(FilterPixelBytes(header)),
      simd_(header.BitDepth == 8 ? SimdRowFiltersFor(pixelBytes_) : SimdRowFilters{}) {
  for (int pass = 0; pass < PassCount(header_); ++pass) {
    uint64_t width, height;
    PassSize(header_, pass, &width, &height);
    const uint64_t bytes = FilteredRowBytes(header_, width);
    // Passes without rows don't count, as Next skips them too.
    if (height > 0 && bytes > longestRow_) longestRow_ = static_cast<size_t>(bytes);
  }
  at_ = First();
}

bool RowUnfilter::Init() {
  // Left uninitialised: passStart_ begins true, so the first row reads zero_, and up_ is filled
  // before it is read.
  up_.reset(new (std::nothrow) unsigned char[longestRow_]);
  zero_.reset(new (std::nothrow) unsigned char[longestRow_]());
  return up_ && zero_;
}

RowUnfilter::Cursor RowUnfilter::First() const {
  Cursor at;
  Next(&at);
  return at;
}

bool RowUnfilter::Next(Cursor* at) const {
  // rowsLeft includes the current row, so at 1 the pass is finished. A new Cursor has 0 and pass
  // -1, which leads to the first pass with rows.
  if (at->rowsLeft > 1) {
    --at->rowsLeft;
    return true;
  }
  while (++at->pass < PassCount(header_)) {
    uint64_t width, height;
    PassSize(header_, at->pass, &width, &height);
    if (height == 0) continue;
    at->rowsLeft = height;
    at->rowBytes = static_cast<size_t>(FilteredRowBytes(header_, width));
    return true;
  }
  at->rowsLeft = 0;
  return false;
}

size_t RowUnfilter::TakeWholeRows(Cursor* at, size_t capacity) const {
  size_t total = 0;
  // An empty total admits a row larger than the capacity. The break below keeps capacity - total
  // from wrapping. Rows of 100 bytes with a capacity of 250 give 200.
  while (at->rowsLeft > 0 && (total == 0 || at->rowBytes <= capacity - total)) {
    total += at->rowBytes;
    Next(at);
    if (total >= capacity) break;
  }
  return total;
}

bool RowUnfilter::UnfilterRow(unsigned char filter, unsigned char* row, const unsigned char* above,
                              size_t length) const {
  const unsigned left = pixelBytes_;
  switch (filter) {
    case 0: return true;
    case 1:
      if (simd_.sub) {
        Simd(simd_.sub, row, above, length);
      } else {
        Sub(row, length, left);
      }
      return true;
    case 2: Up(row, above, length); return true;
    case 3:
      if (simd_.average) {
        Simd(simd_.average, row, above, length);
      } else {
        Average(row, above, length, left);
      }
      return true;
    case 4:
      if (simd_.paeth) {
        Simd(simd_.paeth, row, above, length);
      } else {
        Paeth(row, above, length, left);
      }
      return true;
    default: return false;
  }
}

bool RowUnfilter::Apply(unsigned char* rows, size_t size) {
  const unsigned char* above = passStart_ ? zero_.get() : up_.get();
  const unsigned char* last = nullptr;
  size_t lastBytes = 0;
  while (size > 0 && at_.rowsLeft > 0) {
    unsigned char* row = rows;
    const size_t bytes = at_.rowBytes;
    // A run that ends inside a row is refused. After a failure the rows before this one are
    // already changed.
    if (bytes > size || !UnfilterRow(row[0], row + 1, above + 1, bytes - 1)) return false;
    row[0] = 0;
    rows += bytes;
    size -= bytes;
    last = row;
    lastBytes = bytes;
    const int pass = at_.pass;
    Next(&at_);
    // Each pass is filtered as an image of its own, so its first row must not see the last row of
    // the pass before.
    passStart_ = at_.pass != pass;
    above = passStart_ ? zero_.get() : row;
  }
  if (size > 0) return false;
  // The next run's first row has this run's last above it.
  if (last && !passStart_) memcpy(up_.get(), last, lastBytes);
  return true;
}
