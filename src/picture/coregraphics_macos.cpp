/*
 * Fills the getter table with CoreGraphics' own functions, so readers reach them through
 * gCoreGraphics with untyped contexts.
 */
#ifdef __APPLE__
#include <CoreGraphics/CoreGraphics.h>

#include "picture/coregraphics_calls.h"

namespace {

CGContextRef Context(void* c) { return static_cast<CGContextRef>(c); }

// Initialisers go by position and must keep the field order of CoreGraphicsCalls; swapped size_t
// getters would still compile.
const CoreGraphicsCalls kCoreGraphics = {
    [](void* c) { return CGBitmapContextGetData(Context(c)); },
    [](void* c) { return CGBitmapContextGetBitsPerPixel(Context(c)); },
    [](void* c) { return CGBitmapContextGetWidth(Context(c)); },
    [](void* c) { return CGBitmapContextGetHeight(Context(c)); },
    [](void* c) { return CGBitmapContextGetBytesPerRow(Context(c)); },
    [](void* c) { return static_cast<uint32_t>(CGBitmapContextGetAlphaInfo(Context(c))); },
};

}  // namespace

const CoreGraphicsCalls* gCoreGraphics = &kCoreGraphics;
#endif
