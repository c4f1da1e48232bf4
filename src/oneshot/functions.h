// Method entries of the one-call functions, as the declaration tables of
// the global methods and the FolderItem extension name them.
#pragma once

#include "pngzux/abi.h"

// The class record of PNGPictureZUX, defined with the plugin's tables; the
// host writes the instance offset into it.
extern REALclassDefinition gPNGPictureClass;

// PNGPictureZUX: no constructor (a new object is all nil and 0).
void PNGPictureDestructor(REALobject self);
REALpicture CombinePictureWithMask(REALobject self);

// Loading.
REALobject PNGStringToPNGPictureZUX(REALstring data, float gamma, bool allowDamaged);
REALpicture PNGStringToPictureZUX(REALstring data, float gamma, bool allowDamaged);
REALobject OpenAsPNGZUX(REALfolderItem file, float gamma, bool allowDamaged);

// Saving to a string.
REALstring PictureToPNGStringZUX2(REALpicture pic, float gamma);
REALstring PictureToPNGStringZUX3(REALpicture pic, REALpicture mask, float gamma);
REALstring PictureToPNGStringZUX4(REALpicture pic, float gamma, bool interlace, RBInteger filter);
REALstring PictureToPNGStringZUX5(REALpicture pic, REALpicture mask, float gamma, bool interlace,
                                  RBInteger filter);

// Saving to the file the method is called on.
bool SaveAsPNGZUX3(REALfolderItem file, REALpicture pic, float gamma);
bool SaveAsPNGZUX4(REALfolderItem file, REALpicture pic, REALpicture mask, float gamma);
bool SaveAsPNGZUX5(REALfolderItem file, REALpicture pic, float gamma, bool interlace,
                   RBInteger filter);
bool SaveAsPNGZUX6(REALfolderItem file, REALpicture pic, REALpicture mask, float gamma,
                   bool interlace, RBInteger filter);
bool SaveAs8BitPNGZUX4(REALfolderItem file, REALpicture pic, REALarrayColor colors, float gamma);
bool SaveAs8BitPNGwithAlphaZUX5(REALfolderItem file, REALpicture pic, REALarrayColor colors,
                                REALarrayInteger alphas, float gamma);
bool SaveAs8BitPNGZUX6(REALfolderItem file, REALpicture pic, REALarrayColor colors, float gamma,
                       bool interlace, RBInteger filter);
bool SaveAs8BitPNGwithAlphaZUX7(REALfolderItem file, REALpicture pic, REALarrayColor colors,
                                REALarrayInteger alphas, float gamma, bool interlace,
                                RBInteger filter);

// The shared savers behind them. A nil file writes to memory; only
// SavePNG7 hands the in-memory PNG back, through result.
bool SavePNG7(REALpicture picture, REALpicture mask, REALstring* result, REALfolderItem file,
              float gamma, bool interlace, RBInteger filter);
bool Save8BitPNG7(REALpicture picture, REALarrayColor colors, REALfolderItem file, float gamma,
                  bool interlace, RBInteger filter);
bool Save8BitPNGwithAlpha8(REALpicture picture, REALarrayColor colors, REALarrayInteger alphas,
                           REALfolderItem file, float gamma, bool interlace, RBInteger filter);
