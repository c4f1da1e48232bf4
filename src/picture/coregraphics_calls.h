// The six CoreGraphics getters a kind-8 picture is read through. On macOS
// they are CoreGraphics' own; elsewhere there are none and kind 8 is refused.
#pragma once

#include <cstddef>
#include <cstdint>

struct CoreGraphicsCalls {
  void* (*data)(void* context);
  size_t (*bitsPerPixel)(void* context);
  size_t (*width)(void* context);
  size_t (*height)(void* context);
  size_t (*bytesPerRow)(void* context);
  uint32_t (*alphaInfo)(void* context);
};

// Null where the platform has no CoreGraphics.
extern const CoreGraphicsCalls* gCoreGraphics;
