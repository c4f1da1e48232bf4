// PNGPictureData, the instance data of PNGPictureZUX, and the loader that
// fills it. The host reads and writes the four fields itself at their
// offsets, so their order is part of the host interface.
#pragma once

#include "host/abi.h"

struct PNGPictureData {
  REALpicture Mask;  // counted; nil for images without alpha
  REALpicture Pict;  // counted
  RBInteger Width;
  RBInteger Height;
};

// Loads the data when it is given and opens, otherwise the file, into
// result (which takes the references; Width and Height are the pictures'
// size); true when result.Pict is set. allowDamaged keeps the decoded upper
// part of a damaged image. The pictures carry the file's resolution.
bool OpenPNG(PNGPictureData& result, REALfolderItem file, REALstring data, float gamma,
             bool allowDamaged);
