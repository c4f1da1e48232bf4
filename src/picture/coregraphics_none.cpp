/*
 * Reports that no CoreGraphics calls exist on platforms other than macOS.
 */
#ifndef __APPLE__
#include "picture/coregraphics_calls.h"

const CoreGraphicsCalls* PlatformCoreGraphics() { return nullptr; }
#endif
