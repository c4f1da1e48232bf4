// A picture's resolution, the host's properties HorizontalResolution and
// VerticalResolution in dots per inch. The SDK's example sets them as
// Integers; a host that refuses the Integer takes a Double.
#pragma once

#include "pngzux/abi.h"

struct PictureResolution {
  bool known;
  double horizontal, vertical;  // exact: a host that takes a Double keeps the fraction
};

// Sets both properties when the resolution is known, each as whole dots per
// inch, or as the exact Double where the host refuses the Integer; nothing
// otherwise.
void SetPictureResolution(REALpicture picture, const PictureResolution& resolution);
// Each property the first picture gives, set on the second, the same way.
void CopyPictureResolution(REALpicture from, REALpicture to);
