#ifndef __APPLE__
#include "picture/bitmap_context.h"

// A context that is not one of ours answers like an empty CoreGraphics one.
static bool Valid(CGContextRef c) { return c && c->magic == kBitmapContextMagic; }

void* CGBitmapContextGetData(CGContextRef c) { return Valid(c) ? c->data : nullptr; }
size_t CGBitmapContextGetBitsPerPixel(CGContextRef c) { return Valid(c) ? c->bitsPerPixel : 0; }
size_t CGBitmapContextGetWidth(CGContextRef c) { return Valid(c) ? c->width : 0; }
size_t CGBitmapContextGetHeight(CGContextRef c) { return Valid(c) ? c->height : 0; }
size_t CGBitmapContextGetBytesPerRow(CGContextRef c) { return Valid(c) ? c->bytesPerRow : 0; }
uint32_t CGBitmapContextGetAlphaInfo(CGContextRef c) { return Valid(c) ? c->alphaInfo : 0; }
#endif
