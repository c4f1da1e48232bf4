#ifdef __APPLE__
// CoreGraphics is the host's: a desktop host that hands out bitmap contexts
// has it loaded. Declared here from its documented C functions.
#include "picture/coregraphics_calls.h"
#include "platform/process_functions.h"

namespace {

bool FindCoreGraphics(CoreGraphicsCalls* calls) {
  return FindFunction(&calls->data, "CGBitmapContextGetData") &&
         FindFunction(&calls->bitsPerPixel, "CGBitmapContextGetBitsPerPixel") &&
         FindFunction(&calls->width, "CGBitmapContextGetWidth") &&
         FindFunction(&calls->height, "CGBitmapContextGetHeight") &&
         FindFunction(&calls->bytesPerRow, "CGBitmapContextGetBytesPerRow") &&
         FindFunction(&calls->bitmapInfo, "CGBitmapContextGetBitmapInfo");
}

}  // namespace

const CoreGraphicsCalls* PlatformCoreGraphics() {
  static ProcessFunctions<CoreGraphicsCalls, FindCoreGraphics> calls;
  return calls.Get();
}
#endif
