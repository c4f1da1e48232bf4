#if defined(_WIN32) || defined(__APPLE__)
// Windows desktop hosts give Direct2D buffers and Mac ones bitmap contexts,
// not cairo: there is no cairo to make a context with, and asking for one is
// answered as a host without it would answer.
#include "cairo_surface.h"

namespace standin {
namespace detail {

int CairoStride(int, int) { return -1; }
void* NewCairoContext(uint8_t*, int, int, int, int) { return nullptr; }
void FreeCairoContext(void*) {}

}  // namespace detail
}  // namespace standin
#endif
