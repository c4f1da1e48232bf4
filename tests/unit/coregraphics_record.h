// The CoreGraphics getters over the stand-in's kind-8 record, so that
// the macOS path of the picture editor runs on any platform in a test.
#pragma once

#include "picture/coregraphics_calls.h"
#include "records.h"

inline const CoreGraphicsCalls* StandinCoreGraphics() {
  using standin::records::BitmapContext;
  // A context that is not the stand-in's answers like an empty one.
  static auto valid = [](void* c) {
    return c && static_cast<BitmapContext*>(c)->magic == standin::records::kBitmapContextMagic;
  };
  static const CoreGraphicsCalls calls = {
      [](void* c) -> void* { return valid(c) ? static_cast<BitmapContext*>(c)->data : nullptr; },
      [](void* c) -> size_t { return valid(c) ? static_cast<BitmapContext*>(c)->bitsPerPixel : 0; },
      [](void* c) -> size_t { return valid(c) ? static_cast<BitmapContext*>(c)->width : 0; },
      [](void* c) -> size_t { return valid(c) ? static_cast<BitmapContext*>(c)->height : 0; },
      [](void* c) -> size_t { return valid(c) ? static_cast<BitmapContext*>(c)->bytesPerRow : 0; },
      [](void* c) -> uint32_t { return valid(c) ? static_cast<BitmapContext*>(c)->bitmapInfo : 0; },
  };
  return &calls;
}
