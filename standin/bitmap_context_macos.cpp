#if defined(__APPLE__)
// Real bitmap contexts: the stand-in links CoreGraphics, so the process has
// it loaded as a Mac host's has, and the plugin finds it there. The few
// functions used are declared here from their documented C signatures.
#include "bitmap_context.h"

extern "C" {
typedef struct CGContext* CGContextRef;
typedef struct CGColorSpace* CGColorSpaceRef;
typedef uint32_t CGBitmapInfo;

CGColorSpaceRef CGColorSpaceCreateDeviceRGB(void);
void CGColorSpaceRelease(CGColorSpaceRef space);
CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent,
                                   size_t bytesPerRow, CGColorSpaceRef space, CGBitmapInfo bitmapInfo);
void CGContextRelease(CGContextRef context);
void* CGBitmapContextGetData(CGContextRef context);
size_t CGBitmapContextGetWidth(CGContextRef context);
size_t CGBitmapContextGetHeight(CGContextRef context);
size_t CGBitmapContextGetBitsPerPixel(CGContextRef context);
size_t CGBitmapContextGetBytesPerRow(CGContextRef context);
CGBitmapInfo CGBitmapContextGetBitmapInfo(CGContextRef context);
}

namespace standin {
namespace detail {

void* NewBitmapContext(uint8_t* data, size_t width, size_t height, size_t bytesPerRow, uint32_t bitmapInfo) {
  CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
  if (!space) return nullptr;
  CGContextRef context = CGBitmapContextCreate(data, width, height, 8, bytesPerRow, space, bitmapInfo);
  CGColorSpaceRelease(space);  // the context keeps its own reference
  return context;
}

void FreeBitmapContext(void* context) {
  if (context) CGContextRelease(static_cast<CGContextRef>(context));
}

bool ViewBitmapContext(void* context, BitmapContextView* view) {
  auto c = static_cast<CGContextRef>(context);
  view->data = CGBitmapContextGetData(c);
  view->bitsPerPixel = CGBitmapContextGetBitsPerPixel(c);
  view->width = CGBitmapContextGetWidth(c);
  view->height = CGBitmapContextGetHeight(c);
  view->bytesPerRow = CGBitmapContextGetBytesPerRow(c);
  view->bitmapInfo = CGBitmapContextGetBitmapInfo(c);
  return true;
}

}  // namespace detail
}  // namespace standin
#endif
