// Method entries, accessors, constructor and destructor of PNGReaderZUX.
#pragma once

#include "pngzux/abi.h"

// The class record and its event table (Error, Warning, Progress), defined with
// the plugin's tables (src/plugin). Event host slots are taken from the
// table, never through gPNGReaderClass, whose table pointer the older
// layout replaces.
extern REALclassDefinition gPNGReaderClass;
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
