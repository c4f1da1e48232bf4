#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#include <cpuid.h>

#include "reader/row_filters.h"

// libpng's SSE2 build and its SSE4.1 build under other names
// (cmake/deps/png_filters.cmake; png_filter_select.c chooses among them the
// same way for libpng's own reads).
extern "C" {
#define PNGZUX_FILTER(name) void name(png_row_infop, png_bytep, png_const_bytep)
PNGZUX_FILTER(png_read_filter_row_sub3_sse2);
PNGZUX_FILTER(png_read_filter_row_sub4_sse2);
PNGZUX_FILTER(png_read_filter_row_avg3_sse2);
PNGZUX_FILTER(png_read_filter_row_avg4_sse2);
PNGZUX_FILTER(png_read_filter_row_paeth4_sse2);
PNGZUX_FILTER(png_read_filter_row_sub3_sse41);
PNGZUX_FILTER(png_read_filter_row_sub4_sse41);
PNGZUX_FILTER(png_read_filter_row_avg3_sse41);
PNGZUX_FILTER(png_read_filter_row_avg4_sse41);
PNGZUX_FILTER(png_read_filter_row_paeth3_sse41);
PNGZUX_FILTER(png_read_filter_row_paeth4_sse41);
#undef PNGZUX_FILTER
}

namespace {

SimdRowFilters Choose(unsigned bytes) {
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return {};
  if ((ecx & (1u << 19)) != 0) {  // SSE4.1
    if (bytes == 3) {
      return {png_read_filter_row_sub3_sse41, png_read_filter_row_avg3_sse41,
              png_read_filter_row_paeth3_sse41};
    }
    return {png_read_filter_row_sub4_sse41, png_read_filter_row_avg4_sse41, png_read_filter_row_paeth4_sse41};
  }
  if ((edx & (1u << 26)) != 0) {  // SSE2, whose 3-byte Paeth is slower than the plain one
    if (bytes == 3) return {png_read_filter_row_sub3_sse2, png_read_filter_row_avg3_sse2, nullptr};
    return {png_read_filter_row_sub4_sse2, png_read_filter_row_avg4_sse2, png_read_filter_row_paeth4_sse2};
  }
  return {};
}

}  // namespace

SimdRowFilters SimdRowFiltersFor(unsigned bytes) {
  // CPUID once: in a virtual machine each one is a trip to the hypervisor.
  static const SimdRowFilters kThree = Choose(3), kFour = Choose(4);
  return bytes == 3 ? kThree : bytes == 4 ? kFour : SimdRowFilters{};
}
#endif
