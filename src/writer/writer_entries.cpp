/*
 * Connects the host's PNGWriter class to the writer operations: an entry finds the record in the
 * object's instance data and passes its arguments on. The constructor sets that record up and the
 * destructor closes it. An image goes out as header, information, rows and end, in that order; the
 * operations check it themselves, so the entries hold no state of their own.
 */
#include "writer/writer_entries.h"

#include <cstring>

#include "host/entry_points.h"
#include "plugin/instance.h"
#include "host/services.h"
#include "writer/writer.h"

namespace {

// A reference into the object's own data, not a copy: libpng's callbacks hold the address of the
// Core inside it.
PNGWriter& Record(REALobject self) { return *InstanceData<PNGWriter>(self, gPNGWriterClass); }
}  // namespace

void PNGWriterConstructor(REALobject self) {
  // The handlers are found by position in gPNGWriterEvents: 0 is Error, 1 Warning, 2 Progress.
  // Reordering that table without these lines would connect the wrong handlers.
  REALeventHandler onError = GetEventInstance(self, EventHostSlot(gPNGWriterEvents[0]));
  REALeventHandler onWarning = GetEventInstance(self, EventHostSlot(gPNGWriterEvents[1]));
  REALeventHandler onProgress = GetEventInstance(self, EventHostSlot(gPNGWriterEvents[2]));
  // A writer whose states could not be made stays an object; every
  // operation that needs libpng then returns false.
  PNGWriter& w = Record(self);
  // Init zeroes the record, so the progress handler can only be installed after it.
  if (Init(w, self, onError, onWarning)) {
    InstallWriteProgress(w, reinterpret_cast<REALprogressHandler>(reinterpret_cast<void*>(onProgress)));
  }
}

void PNGWriterDestructor(REALobject self) { Close(Record(self)); }

// The entries that reach libpng may raise Error or Warning: each holds its
// object until it returns, whatever a handler does with it.

bool rbSetResolution(REALobject self, RBInteger horizontal, RBInteger vertical, RBInteger unit) {
  // The hold needs a name: an unnamed temporary would end with its own statement, before the
  // operation runs.
  const OwnerHold hold(Record(self).Core);
  return SetResolution(Record(self), horizontal, vertical, unit);
}

bool rbSetsRGB(REALobject self, RBInteger intent) {
  const OwnerHold hold(Record(self).Core);
  return SetsRGB(Record(self), intent);
}

bool rbSetICCProfile(REALobject self, REALstring name, RBInteger compressionType, REALstring profile) {
  const OwnerHold hold(Record(self).Core);
  return SetICCProfile(Record(self), name, compressionType, profile);
}

bool rbSetGamma(REALobject self, double gamma) {
  const OwnerHold hold(Record(self).Core);
  return SetGamma(Record(self), gamma);
}

bool rbOpenWriteDestination(REALobject self, REALfolderItem file) {
  const OwnerHold hold(Record(self).Core);
  return OpenWriteDestination(Record(self), file);
}

void rbWriteRow(REALobject self, REALmemoryBlock row) {
  // Checked first, since a nil block has no pointer or size to ask for.
  if (!row) {
    RaiseException("NilObjectException", "memoryblock is nil");
    return;
  }
  const OwnerHold hold(Record(self).Core);
  // The block's size bounds what libpng may read (-1: the host cannot tell,
  // and the row is refused).
  WriteRow(Record(self), memoryBlockGetPtr(row), memoryBlockGetSize(row));
}

REALstring rbFinish(REALobject self) { return TakeMemoryData(Record(self)); }

// The result is dropped: WriteEnd has already told whether the file took its place.
void rbCloseDestination(REALobject self) { CloseDestination(Record(self)); }

bool rbWriteInfo(REALobject self) {
  const OwnerHold hold(Record(self).Core);
  return WriteInfo(Record(self));
}

bool rbWriteRows(REALobject self) {
  const OwnerHold hold(Record(self).Core);
  return WriteRows(Record(self));
}

bool rbWriteEnd(REALobject self) {
  const OwnerHold hold(Record(self).Core);
  return WriteEnd(Record(self));
}

bool rbSetPalette(REALobject self) {
  const OwnerHold hold(Record(self).Core);
  return SetPalette(Record(self));
}

bool rbSetAlphas(REALobject self) {
  const OwnerHold hold(Record(self).Core);
  return SetAlphas(Record(self));
}

// A negative filter or compression leaves libpng's setting alone; filter 1, for example, selects
// Sub.
bool rbSetHeader(REALobject self, bool interlace, RBInteger filter, RBInteger compression) {
  const OwnerHold hold(Record(self).Core);
  return SetHeader(Record(self), interlace ? 1 : 0, filter, compression);
}

// From here down no entry takes an OwnerHold; one changed to raise Error or Warning would need it.
bool rbSetPaletteData(REALobject self, REALarrayColor colors) {
  return SetPaletteData(Record(self), colors);
}

bool rbSetAlphaData(REALobject self, REALarrayInteger alphas, REALarrayColor colors) {
  return SetAlphaData(Record(self), alphas, colors);
}

bool rbLoadRGBPicture(REALobject self, REALpicture picture, REALpicture mask) {
  return LoadRGBPictureToRowPointers(Record(self), picture, mask);
}

bool rbLoadGrayPicture(REALobject self, REALpicture picture, REALpicture mask) {
  return LoadGrayPictureToRowPointers(Record(self), picture, mask);
}

// These rows stay the blocks' own bytes, so WriteRows looks their addresses up again before libpng
// reads them.
bool rbLoadRows(REALobject self, REALarrayMemoryBlock rows) { return LoadRows(Record(self), rows); }

bool rbLoadPalettePicture(REALobject self, REALpicture picture) {
  return LoadPalettePictureToRowPointers(Record(self), picture);
}
