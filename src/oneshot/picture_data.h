// PNGPictureData, the instance data of PNGPictureZUX. The host reads and
// writes the four fields itself at their offsets, so their order is part of
// the host interface.
#pragma once

#include <cstddef>

#include "pngzux/abi.h"

struct PNGPictureData {
  REALpicture Mask;  // counted; nil for images without alpha
  REALpicture Pict;  // counted
  RBInteger Width;
  RBInteger Height;
};

// The host addresses the fields by word: 0, 4, 8 and 12 on a 32-bit host.
static_assert(offsetof(PNGPictureData, Mask) == 0 * sizeof(RBWord), "Mask offset");
static_assert(offsetof(PNGPictureData, Pict) == 1 * sizeof(RBWord), "Pict offset");
static_assert(offsetof(PNGPictureData, Width) == 2 * sizeof(RBWord), "Width offset");
static_assert(offsetof(PNGPictureData, Height) == 3 * sizeof(RBWord), "Height offset");
