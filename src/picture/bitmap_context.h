// The six bitmap-context getters a desktop picture is read through. On macOS
// they are CoreGraphics' own; elsewhere the host hands out contexts in the
// layout below and these getters read it.
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef __APPLE__
#include <CoreGraphics/CoreGraphics.h>
#else
extern "C" {

// A bitmap context as a host without CoreGraphics lays it out.
struct BitmapContextRecord {
  uint32_t magic;  // kBitmapContextMagic
  void* data;
  size_t bitsPerPixel;
  size_t width;
  size_t height;
  size_t bytesPerRow;
  uint32_t alphaInfo;  // CoreGraphics numbering: 0 none ... 7 alpha only
};
constexpr uint32_t kBitmapContextMagic = 0x43474243;  // "CGBC"

typedef BitmapContextRecord* CGContextRef;

void* CGBitmapContextGetData(CGContextRef context);
size_t CGBitmapContextGetBitsPerPixel(CGContextRef context);
size_t CGBitmapContextGetWidth(CGContextRef context);
size_t CGBitmapContextGetHeight(CGContextRef context);
size_t CGBitmapContextGetBytesPerRow(CGContextRef context);
uint32_t CGBitmapContextGetAlphaInfo(CGContextRef context);

}  // extern "C"
#endif
