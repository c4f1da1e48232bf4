// Row filtering exactly as libpng 1.6 writes it: the filter selection it
// keeps, its reductions for images one pixel wide or high, and its adaptive
// choice by the minimum sum of absolute differences. Same input, same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

// The selection libpng 1.6 keeps after png_set_filter(png, 0, value): the
// value's low byte (0 meaning none set). False for the values libpng
// refuses (low bits 5 to 7).
bool LibpngFilterSelection(int value, unsigned* selection);

// The selection libpng filters an image's rows with: its default when none
// was set (0: no filtering for palette images and depths below 8, all five
// otherwise), without the filters a one-pixel-high or -wide image cannot use.
unsigned ImageFilterSelection(unsigned selection, int colorType, int bitDepth, uint32_t width,
                              uint32_t height);

struct RowFilter {
  size_t rowBytes;     // one row without its filter byte
  unsigned bpp;        // bytes of a whole pixel, at least 1
  unsigned selection;  // from ImageFilterSelection
};

RowFilter MakeRowFilter(size_t rowBytes, int channels, int bitDepth, unsigned selection);

// Filters row against prev (the row above; zeros above the first row):
// out receives the filter type byte and rowBytes filtered bytes. scratch
// holds rowBytes + 1 bytes and is overwritten.
void FilterRow(const RowFilter& filter, const uint8_t* row, const uint8_t* prev, uint8_t* out,
               uint8_t* scratch);
