// Method entries of PNGWriterZUX: each finds the object's PNGWriter record
// and hands its arguments to the record operation.
#pragma once

#include "pngzux/abi.h"

void PNGWriterConstructor(REALobject self);
void PNGWriterDestructor(REALobject self);

bool rbSetResolution(REALobject self, RBInteger horizontal, RBInteger vertical, RBInteger unit);
bool rbSetsRGB(REALobject self, RBInteger intent);
bool rbSetICCProfile(REALobject self, REALstring name, RBInteger compressionType, REALstring profile);
bool rbSetGamma(REALobject self, double gamma);
bool rbOpenWriteDestination(REALobject self, REALfolderItem file);
void rbWriteRow(REALobject self, REALmemoryBlock row);
REALstring rbFinish(REALobject self);
void rbCloseDestination(REALobject self);
bool rbWriteInfo(REALobject self);
bool rbWriteRows(REALobject self);
bool rbWriteEnd(REALobject self);
bool rbSetPalette(REALobject self);
bool rbSetAlphas(REALobject self);
bool rbSetHeader(REALobject self, bool interlace, RBInteger filter, RBInteger compression);
bool rbSetPaletteData(REALobject self, REALarrayColor colors);
bool rbSetAlphaData(REALobject self, REALarrayInteger alphas, REALarrayColor colors);
bool rbLoadRGBPicture(REALobject self, REALpicture picture, REALpicture mask);
bool rbLoadGrayPicture(REALobject self, REALpicture picture, REALpicture mask);
bool rbLoadRows(REALobject self, REALarrayMemoryBlock rows);
bool rbLoadPalettePicture(REALobject self, REALpicture picture);
bool rbAddText(REALobject self, REALstring key, REALstring value, bool compress);
bool rbSetExif(REALobject self, REALstring data);
bool rbSetTime(REALobject self, REALstring text);
bool rbSetTimeNow(REALobject self);
bool rbSetBackground(REALobject self, RBColor color);

// The class record and its event table, defined with the plugin's tables
// (src/plugin). The host writes the instance offset into the record; the
// constructor reads the handlers' host slots from the event table (the
// record may point at its older-layout copy instead).
extern REALclassDefinition gPNGWriterClass;
extern REALevent gPNGWriterEvents[3];
