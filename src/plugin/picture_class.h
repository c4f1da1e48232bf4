// PNGPictureZUX, the result of a one-call load.
#pragma once

#include "pngzux/abi.h"

// A new PNGPictureZUX holding the image of the data when it is given and
// opens, otherwise of the file; nil when neither loads.
REALobject NewPictureObject(REALfolderItem file, REALstring data, float gamma, bool allowDamaged);
