// One picture that carries its mask, drawn through the host's Graphics.
#pragma once

#include "pngzux/abi.h"

// Draws source's (0, 0, sw, sh) into destination's (0, 0, w, h); falls back
// on the raw raster copy when the host has no DrawPicture.
void GraphicsDrawPicture(REALpicture destination, REALpicture source, RBInteger w, RBInteger h, RBInteger sw,
                         RBInteger sh);

// A new picture showing picture with mask as its mask, with picture's
// resolution (one reference for the caller); picture itself, with one more
// reference, when mask is null. No larger than picture, whatever width and
// height say.
REALpicture CreatePictureWithMask(REALpicture picture, REALpicture mask, RBInteger width, RBInteger height);
