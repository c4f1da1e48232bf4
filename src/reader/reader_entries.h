// Method entries, accessors, constructor and destructor of PNGReaderZUX.
#pragma once

#include "host/abi.h"

// The static event table: "Error(msg as string)", "Warning(msg as string)",
// "Progress(done as Integer, total as Integer) as Boolean".
// Event host slots are taken from here, never through gPNGReaderClass,
// whose table pointer the older layout replaces.
extern REALevent gPNGReaderEvents[3];

void PNGReaderConstructor(REALobject self);
void PNGReaderDestructor(REALobject self);

bool GetAllowDamaged(REALobject self, RBInteger param);
void SetAllowDamaged(REALobject self, RBInteger param, bool value);

// "OpenSpecialData(data as string) as boolean": the CgBI conversion
// (src/reader/cgbi*.cpp), which ends with rbOpenReadString.
bool rbOpenSpecialData(REALobject reader, REALstring data);
REALpicture rbCombinePictureWithMask(REALobject self);
bool rbApplyOptions(REALobject self, double gamma, double screenGamma);
bool rbOpenReadFile(REALobject self, REALfolderItem file);
bool rbOpenReadString(REALobject self, REALstring data);
bool rbOpenRead(REALobject self, REALfolderItem file, REALstring data);
bool rbReadPicture(REALobject self);
RBInteger rbGetRowBytes(REALobject self);
REALmemoryBlock rbReadRow(REALobject self);
bool rbReadRowMem(REALobject self, REALmemoryBlock block);
bool rbReadRowMaskOnly(REALobject self, REALmemoryBlock block);
bool rbReadRowAlphaOnly(REALobject self, REALmemoryBlock block);
bool rbReadICCProfile(REALobject self, REALstring* name, RBInteger* compression, REALstring* profile);
bool rbReadsRGBTag(REALobject self, RBInteger* intent);
