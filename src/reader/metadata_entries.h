// Method entries and accessors of PNGReaderZUX for metadata, 16-bit rows,
// limits and progress.
#pragma once

#include "host/abi.h"

// When this returns false the outputs hold 0; a null output pointer is skipped.
bool rbReadResolution(REALobject self, RBInteger* horizontal, RBInteger* vertical, RBInteger* unit);
double rbFileGamma(REALobject self);
RBInteger rbTextCount(REALobject self);
REALstring rbTextKey(REALobject self, RBInteger index);
REALstring rbTextValue(REALobject self, RBInteger index);
REALstring rbTextLanguage(REALobject self, RBInteger index);
REALstring rbReadExif(REALobject self);
REALstring rbReadTime(REALobject self);
bool rbReadBackground(REALobject self, RBColor* color);

// The accessors ignore param. The getters return 0 while the reader has no libpng read state, and
// the setters then do nothing.
RBInteger GetMaxWidth(REALobject self, RBInteger param);
// Values above 2^31 - 1 are clamped, so the getter may return less than was set.
void SetMaxWidth(REALobject self, RBInteger param, RBInteger value);
RBInteger GetMaxHeight(REALobject self, RBInteger param);
void SetMaxHeight(REALobject self, RBInteger param, RBInteger value);
RBInteger GetMaxChunkBytes(REALobject self, RBInteger param);
void SetMaxChunkBytes(REALobject self, RBInteger param, RBInteger value);
RBInteger GetMaxMetadataBytes(REALobject self, RBInteger param);
void SetMaxMetadataBytes(REALobject self, RBInteger param, RBInteger value);
