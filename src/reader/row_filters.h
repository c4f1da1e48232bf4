// libpng's own SIMD filters for rows of 3- and 4-byte pixels, chosen by
// processor as libpng chooses them for its own reads (its SSE code on
// x86); where it has none, the plain ones in row_unfilter.cpp serve. Each
// gives the bytes the PNG standard defines, so the choice changes nothing
// but the speed.
#pragma once

#include <png.h>

using RowFilterFunction = void (*)(png_row_infop row, png_bytep bytes, png_const_bytep above);

struct SimdRowFilters {
  RowFilterFunction sub = nullptr, average = nullptr, paeth = nullptr;
};

// For 8-bit samples, pixels of `bytes` bytes; every member null where none
// serves.
SimdRowFilters SimdRowFiltersFor(unsigned bytes);
