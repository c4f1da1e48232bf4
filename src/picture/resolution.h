// A picture's resolution, which the host holds as the Integer properties
// HorizontalResolution and VerticalResolution, in whole dots per inch.
#pragma once

#include "pngzux/abi.h"

struct PictureResolution {
  bool known;
  RBInteger horizontal, vertical;
};

// Sets both properties when the resolution is known; nothing otherwise.
void SetPictureResolution(REALpicture picture, const PictureResolution& resolution);
// Each property the first picture gives, set on the second.
void CopyPictureResolution(REALpicture from, REALpicture to);
