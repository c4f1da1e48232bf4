/* libpng's filter functions for x86, chosen when libpng sets up a row
 * width: its SSE code built for SSE4.1 where the processor has it, else its
 * SSE2 build, else (32-bit x86 without SSE2) its C. The SSE2 build's Paeth
 * for 3-byte pixels is slower than libpng's C, so that one stays C there.
 * Every choice is libpng's own code, so rows come out the same.
 * Takes the place of intel/intel_init.c (see png_filters.cmake). */
#include "pngpriv.h"

#if defined(PNG_READ_SUPPORTED) && PNG_INTEL_SSE_IMPLEMENTATION > 0

/* CPUID itself (the header is the compiler's): no runtime library needed,
 * where __builtin_cpu_supports needs libgcc's or compiler-rt's. */
#include <cpuid.h>

#define PNGZUX_EDX_SSE2 (1u << 26)
#define PNGZUX_ECX_SSE41 (1u << 19)

#define PNGZUX_FILTER(name) \
  void name(png_row_infop row_info, png_bytep row, png_const_bytep prev_row)
PNGZUX_FILTER(png_read_filter_row_sub3_sse41);
PNGZUX_FILTER(png_read_filter_row_sub4_sse41);
PNGZUX_FILTER(png_read_filter_row_avg3_sse41);
PNGZUX_FILTER(png_read_filter_row_avg4_sse41);
PNGZUX_FILTER(png_read_filter_row_paeth3_sse41);
PNGZUX_FILTER(png_read_filter_row_paeth4_sse41);

void png_init_filter_functions_sse2(png_structp pp, unsigned int bpp)
{
   unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
   if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
      return;
   if ((ecx & PNGZUX_ECX_SSE41) != 0)
   {
      if (bpp == 3)
      {
         pp->read_filter[PNG_FILTER_VALUE_SUB-1] = png_read_filter_row_sub3_sse41;
         pp->read_filter[PNG_FILTER_VALUE_AVG-1] = png_read_filter_row_avg3_sse41;
         pp->read_filter[PNG_FILTER_VALUE_PAETH-1] = png_read_filter_row_paeth3_sse41;
      }
      else if (bpp == 4)
      {
         pp->read_filter[PNG_FILTER_VALUE_SUB-1] = png_read_filter_row_sub4_sse41;
         pp->read_filter[PNG_FILTER_VALUE_AVG-1] = png_read_filter_row_avg4_sse41;
         pp->read_filter[PNG_FILTER_VALUE_PAETH-1] = png_read_filter_row_paeth4_sse41;
      }
   }
   else if ((edx & PNGZUX_EDX_SSE2) != 0)
   {
      if (bpp == 3)
      {
         pp->read_filter[PNG_FILTER_VALUE_SUB-1] = png_read_filter_row_sub3_sse2;
         pp->read_filter[PNG_FILTER_VALUE_AVG-1] = png_read_filter_row_avg3_sse2;
      }
      else if (bpp == 4)
      {
         pp->read_filter[PNG_FILTER_VALUE_SUB-1] = png_read_filter_row_sub4_sse2;
         pp->read_filter[PNG_FILTER_VALUE_AVG-1] = png_read_filter_row_avg4_sse2;
         pp->read_filter[PNG_FILTER_VALUE_PAETH-1] = png_read_filter_row_paeth4_sse2;
      }
   }
}

#endif
