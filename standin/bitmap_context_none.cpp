#if !defined(__APPLE__)
// No CoreGraphics here: a bitmap context is refused as a host without it
// would refuse it. These hosts' kind-8 pictures are the stand-in's own
// record (records.h).
#include "bitmap_context.h"

namespace standin {
namespace detail {

void* NewBitmapContext(uint8_t*, size_t, size_t, size_t, uint32_t) { return nullptr; }
void FreeBitmapContext(void*) {}
bool ViewBitmapContext(void*, BitmapContextView*) { return false; }

}  // namespace detail
}  // namespace standin
#endif
