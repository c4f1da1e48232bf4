#include "writer/row_filter.h"

#include <png.h>

#include <cstring>

namespace {

// libpng's measure of a filtered byte: its distance from zero, bytes of 128
// and above counting as negative.
inline size_t Cost(unsigned v) { return v < 128 ? v : 256 - v; }

// Sums are compared after every block instead of every byte: a candidate
// that has passed the best sum can only grow, so the choice is libpng's.
constexpr size_t kBlock = 256;

inline uint8_t PaethPredictor(int a, int b, int c) {
  int p = b - c;
  int pc = a - c;
  int pa = p < 0 ? -p : p;
  int pb = pc < 0 ? -pc : pc;
  pc = (p + pc) < 0 ? -(p + pc) : p + pc;
  return static_cast<uint8_t>((pa <= pb && pa <= pc) ? a : (pb <= pc) ? b : c);
}

// Each filter writes dp[0] (its type) and dp[1..n]; with a limit it stops
// once its sum passes it and returns a sum above the limit.
size_t SubRow(const uint8_t* rp, size_t n, unsigned bpp, uint8_t* dp, size_t limit, bool sum) {
  dp[0] = PNG_FILTER_VALUE_SUB;
  ++dp;
  size_t total = 0;
  size_t i = 0;
  for (; i < bpp && i < n; ++i) {
    dp[i] = rp[i];
    total += Cost(dp[i]);
  }
  while (i < n) {
    size_t end = i + kBlock < n ? i + kBlock : n;
    for (; i < end; ++i) {
      dp[i] = static_cast<uint8_t>(rp[i] - rp[i - bpp]);
      total += Cost(dp[i]);
    }
    if (sum && total > limit) break;
  }
  return total;
}

size_t UpRow(const uint8_t* rp, const uint8_t* pp, size_t n, uint8_t* dp, size_t limit, bool sum) {
  dp[0] = PNG_FILTER_VALUE_UP;
  ++dp;
  size_t total = 0;
  size_t i = 0;
  while (i < n) {
    size_t end = i + kBlock < n ? i + kBlock : n;
    for (; i < end; ++i) {
      dp[i] = static_cast<uint8_t>(rp[i] - pp[i]);
      total += Cost(dp[i]);
    }
    if (sum && total > limit) break;
  }
  return total;
}

size_t AvgRow(const uint8_t* rp, const uint8_t* pp, size_t n, unsigned bpp, uint8_t* dp, size_t limit,
              bool sum) {
  dp[0] = PNG_FILTER_VALUE_AVG;
  ++dp;
  size_t total = 0;
  size_t i = 0;
  for (; i < bpp && i < n; ++i) {
    dp[i] = static_cast<uint8_t>(rp[i] - pp[i] / 2);
    total += Cost(dp[i]);
  }
  while (i < n) {
    size_t end = i + kBlock < n ? i + kBlock : n;
    for (; i < end; ++i) {
      dp[i] = static_cast<uint8_t>(rp[i] - ((pp[i] + rp[i - bpp]) >> 1));
      total += Cost(dp[i]);
    }
    if (sum && total > limit) break;
  }
  return total;
}

size_t PaethRow(const uint8_t* rp, const uint8_t* pp, size_t n, unsigned bpp, uint8_t* dp, size_t limit,
                bool sum) {
  dp[0] = PNG_FILTER_VALUE_PAETH;
  ++dp;
  size_t total = 0;
  size_t i = 0;
  for (; i < bpp && i < n; ++i) {
    dp[i] = static_cast<uint8_t>(rp[i] - pp[i]);
    total += Cost(dp[i]);
  }
  while (i < n) {
    size_t end = i + kBlock < n ? i + kBlock : n;
    for (; i < end; ++i) {
      dp[i] = static_cast<uint8_t>(rp[i] - PaethPredictor(rp[i - bpp], pp[i], pp[i - bpp]));
      total += Cost(dp[i]);
    }
    if (sum && total > limit) break;
  }
  return total;
}

size_t Filter(unsigned flag, const RowFilter& f, const uint8_t* rp, const uint8_t* pp, uint8_t* dp,
              size_t limit, bool sum) {
  switch (flag) {
    case PNG_FILTER_SUB: return SubRow(rp, f.rowBytes, f.bpp, dp, limit, sum);
    case PNG_FILTER_UP: return UpRow(rp, pp, f.rowBytes, dp, limit, sum);
    case PNG_FILTER_AVG: return AvgRow(rp, pp, f.rowBytes, f.bpp, dp, limit, sum);
    default: return PaethRow(rp, pp, f.rowBytes, f.bpp, dp, limit, sum);
  }
}

}  // namespace

bool LibpngFilterSelection(int value, unsigned* selection) {
  // png_set_filter refuses these, then keeps the low byte of what it was
  // given, filter types 0 to 4 included (which then select no filter).
  switch (value & (PNG_ALL_FILTERS | 0x07)) {
    case 5:
    case 6:
    case 7: return false;
    default: *selection = static_cast<uint8_t>(value); return true;
  }
}

unsigned ImageFilterSelection(unsigned selection, int colorType, int bitDepth, uint32_t width,
                              uint32_t height) {
  if (selection == 0) {
    selection = (colorType == PNG_COLOR_TYPE_PALETTE || bitDepth < 8) ? PNG_FILTER_NONE : PNG_ALL_FILTERS;
  }
  if (height == 1) selection &= 0xff & ~(PNG_FILTER_UP | PNG_FILTER_AVG | PNG_FILTER_PAETH);
  if (width == 1) selection &= 0xff & ~(PNG_FILTER_SUB | PNG_FILTER_AVG | PNG_FILTER_PAETH);
  if (selection == 0) selection = PNG_FILTER_NONE;
  return selection;
}

RowFilter MakeRowFilter(size_t rowBytes, int channels, int bitDepth, unsigned selection) {
  unsigned pixelBits = static_cast<unsigned>(channels * bitDepth);
  return RowFilter{rowBytes, (pixelBits + 7) >> 3, selection};
}

void FilterRow(const RowFilter& f, const uint8_t* row, const uint8_t* prev, uint8_t* out, uint8_t* scratch) {
  unsigned todo = f.selection;
  const size_t n = f.rowBytes;
  // libpng's sums could overflow on such rows: it takes the lowest filter.
  if (PNG_SIZE_MAX / 128 <= n) todo &= 0U - todo;

  static const unsigned kOrder[] = {PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH};
  for (unsigned flag : kOrder) {
    if (todo == flag) {  // the only filter: nothing to compare
      Filter(flag, f, row, prev, out, 0, false);
      return;
    }
  }

  size_t best = PNG_SIZE_MAX - 256;
  bool none = (todo & PNG_FILTER_NONE) != 0 && todo != PNG_FILTER_NONE;
  if (none) {
    size_t total = 0;
    for (size_t i = 0; i < n; ++i) total += Cost(row[i]);
    best = total;
  }
  // The winner so far sits in one buffer, the next candidate goes to the
  // other; nullptr while the unfiltered row leads.
  uint8_t* winner = nullptr;
  uint8_t* candidate = out;
  for (unsigned flag : kOrder) {
    if ((todo & flag) == 0) continue;
    size_t total = Filter(flag, f, row, prev, candidate, best, true);
    if (total < best) {
      best = total;
      winner = candidate;
      candidate = candidate == out ? scratch : out;
    }
  }
  if (!winner) {
    out[0] = PNG_FILTER_VALUE_NONE;
    memcpy(out + 1, row, n);
  } else if (winner != out) {
    memcpy(out, winner, n + 1);
  }
}
