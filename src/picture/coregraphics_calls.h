// The CoreGraphics getters a kind-8 picture is read through. On macOS they
// are the host process's own CoreGraphics, found by name at run time (the
// plugin links no framework); elsewhere there are none and kind 8 is
// refused. Tests put the stand-in's in their place (picture_host.h).
#pragma once

#include <cstddef>
#include <cstdint>

struct CoreGraphicsCalls {
  void* (*data)(void* context);
  size_t (*bitsPerPixel)(void* context);
  size_t (*width)(void* context);
  size_t (*height)(void* context);
  size_t (*bytesPerRow)(void* context);
  // CGBitmapContextGetBitmapInfo: the alpha info and the byte order.
  uint32_t (*bitmapInfo)(void* context);
};

// CGBitmapInfo's parts, as CoreGraphics numbers them.
enum : uint32_t {
  kCGBitmapAlphaInfoMask = 0x1F,
  kCGBitmapFloatComponents = 0x100,
  kCGBitmapByteOrderMask = 0x7000,
  kCGBitmapByteOrder32Little = 0x2000,
  kCGBitmapByteOrder32Big = 0x4000,
};

// The platform's calls, or null where it has no CoreGraphics (or while the
// process has not loaded it).
const CoreGraphicsCalls* PlatformCoreGraphics();
