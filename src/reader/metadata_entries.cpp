/*
 * Forwards calls on a reader object to the functions that take a PNGReader&, and hands their
 * results back unchanged. Record finds the reader behind the object. No state is kept here, and
 * checks of state and range are left to the functions called.
 */
#include "reader/metadata_entries.h"

#include "reader/reader_entries.h"
#include "host/instance.h"
#include "reader/metadata.h"
#include "reader/reader.h"

namespace {

// A reference into the object's instance data, not a copy: a setter called through it changes the
// live reader.
PNGReader& Record(REALobject self) {
  return InstanceData<PNGReaderInstance>(self, gPNGReaderClass)->Reader;
}

}  // namespace

bool rbReadResolution(REALobject self, RBInteger* horizontal, RBInteger* vertical, RBInteger* unit) {
  return ReadResolution(Record(self), horizontal, vertical, unit);
}

double rbFileGamma(REALobject self) { return FileGamma(Record(self)); }

RBInteger rbTextCount(REALobject self) { return TextCount(Record(self)); }

REALstring rbTextKey(REALobject self, RBInteger index) { return TextKey(Record(self), index); }

REALstring rbTextValue(REALobject self, RBInteger index) { return TextValue(Record(self), index); }

REALstring rbTextLanguage(REALobject self, RBInteger index) {
  return TextLanguage(Record(self), index);
}

REALstring rbReadExif(REALobject self) { return ReadExif(Record(self)); }

REALstring rbReadTime(REALobject self) { return ReadTime(Record(self)); }

bool rbReadBackground(REALobject self, RBColor* color) { return ReadBackground(Record(self), color); }

// The argument types pick the PNGReader& overload, so this does not call itself.
RBInteger GetMaxWidth(REALobject self, RBInteger) { return GetMaxWidth(Record(self)); }

void SetMaxWidth(REALobject self, RBInteger, RBInteger value) { SetMaxWidth(Record(self), value); }

RBInteger GetMaxHeight(REALobject self, RBInteger) { return GetMaxHeight(Record(self)); }

void SetMaxHeight(REALobject self, RBInteger, RBInteger value) { SetMaxHeight(Record(self), value); }

RBInteger GetMaxChunkBytes(REALobject self, RBInteger) { return GetMaxChunkBytes(Record(self)); }

// A 0 is stored as 2^31 - 1, so the getter then returns 2147483647.
void SetMaxChunkBytes(REALobject self, RBInteger, RBInteger value) {
  SetMaxChunkBytes(Record(self), value);
}

RBInteger GetMaxMetadataBytes(REALobject self, RBInteger) { return GetMaxMetadataBytes(Record(self)); }

// Unlike the chunk limit, 0 is stored as 0 here.
void SetMaxMetadataBytes(REALobject self, RBInteger, RBInteger value) {
  SetMaxMetadataBytes(Record(self), value);
}
