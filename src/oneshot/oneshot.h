// The one-call functions' operations: a PNG string or file into pictures,
// pictures into a PNG string or file, each through a record of its own on
// the stack that raises no events. The host's entries for them are the
// plugin's (plugin/globals_module.cpp, plugin/folderitem_module.cpp).
#pragma once

#include "oneshot/picture_data.h"
#include "pngzux/abi.h"

// ---- Loading (load.cpp)

// Loads the data when it is given and opens, otherwise the file, into
// result (which takes the references; Width and Height are the pictures'
// size); true when result.Pict is set. allowDamaged keeps the decoded upper
// part of a damaged image. The pictures carry the file's resolution.
bool OpenPNG(PNGPictureData& result, REALfolderItem file, REALstring data, float gamma, bool allowDamaged);
// One picture showing the loaded picture with its mask as its mask.
REALpicture CombinePictureWithMask(PNGPictureData& data);
// The PNG string as one such picture, or nil.
REALpicture StringToPicture(REALstring data, float gamma, bool allowDamaged);

// ---- Saving (save.cpp). A nil file writes to memory; only SavePNG7 hands
// the in-memory PNG back, through result. Nothing is written for a nil
// picture, and nothing is raised for it.

bool SavePNG7(REALpicture picture, REALpicture mask, REALstring* result, REALfolderItem file, float gamma,
              bool interlace, RBInteger filter);
// With the mask the picture already has; none is made for it.
bool SaveWithOwnMask(REALpicture picture, REALstring* result, REALfolderItem file, float gamma,
                     bool interlace, RBInteger filter);
// A palette image of the colours (a nil array raises NilObjectException).
bool Save8BitPNG7(REALpicture picture, REALarrayColor colors, REALfolderItem file, float gamma,
                  bool interlace, RBInteger filter);
// The same with the alphas as the palette's transparency (colours checked
// for nil before alphas).
bool Save8BitPNGwithAlpha8(REALpicture picture, REALarrayColor colors, REALarrayInteger alphas,
                           REALfolderItem file, float gamma, bool interlace, RBInteger filter);
