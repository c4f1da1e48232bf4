#if !(defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86))
#include "reader/row_filters.h"

// libpng is built without SIMD filters here.
SimdRowFilters SimdRowFiltersFor(unsigned) { return {}; }
#endif
