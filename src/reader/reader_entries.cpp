/*
 * Connects the host's calls on a reader object to the operations on its PNGReader record. The
 * constructor prepares the record and its event handlers, an open entry supplies the source, and
 * rows can be read only after ApplyOptions. SourceData and SourceFile hold references of their own
 * beside the record's, replaced at each open and dropped by the destructor.
 */
#include "reader/reader_entries.h"

#include "host/entry_points.h"
#include "host/instance.h"
#include "picture/compose.h"
#include "reader/metadata.h"
#include "reader/reader.h"

namespace {

PNGReaderInstance* Instance(REALobject self) {
  return InstanceData<PNGReaderInstance>(self, gPNGReaderClass);
}

PNGReader& Record(REALobject self) { return Instance(self)->Reader; }

// Clearing each field after its unlock keeps a later call, such as the destructor's, from dropping
// the same reference twice.
void ReleaseSources(PNGReaderInstance* instance) {
  REALUnlockString(instance->SourceData);
  instance->SourceData = nullptr;
  REALUnlockObject(instance->SourceFile);
  instance->SourceFile = nullptr;
}

// Overwrites the field without unlocking it, so ReleaseSources has to run first or the earlier
// reference leaks.
void KeepSourceFile(PNGReaderInstance* instance, REALfolderItem file) {
  REALLockObject(file);
  instance->SourceFile = file;
}

void KeepSourceData(PNGReaderInstance* instance, REALstring data) {
  REALLockString(data);
  instance->SourceData = data;
}

}  // namespace

void PNGReaderConstructor(REALobject self) {
  REALeventHandler error = GetEventInstance(self, EventHostSlot(gPNGReaderEvents[0]));
  REALeventHandler warning = GetEventInstance(self, EventHostSlot(gPNGReaderEvents[1]));
  REALeventHandler progress = GetEventInstance(self, EventHostSlot(gPNGReaderEvents[2]));
  PNGReader& r = Record(self);
  // After a failed Init no hooks are installed; the object still exists, and its reads fail
  // through the record's own checks.
  if (Init(r, self, error, warning)) {
    KeepReportedChunks(r);
    WatchLimits(r);
    InstallReadProgress(r, reinterpret_cast<REALprogressHandler>(reinterpret_cast<void*>(progress)));
  }
}

void PNGReaderDestructor(REALobject self) {
  PNGReaderInstance* instance = Instance(self);
  // Finish covers only the record; the two source references lie outside it and need their own
  // release.
  Finish(instance->Reader);
  ReleaseSources(instance);
}

bool GetAllowDamaged(REALobject self, RBInteger) { return Record(self).AllowDamaged; }

void SetAllowDamaged(REALobject self, RBInteger, bool value) { Record(self).AllowDamaged = value; }

REALpicture rbCombinePictureWithMask(REALobject self) {
  PNGReader& r = Record(self);
  return CreatePictureWithMask(r.Pict, r.Mask, r.Width, r.Height);
}

// The entries that reach libpng may raise Error or Warning: each holds its
// object until it returns, whatever a handler does with it.

bool rbApplyOptions(REALobject self, double gamma, double screenGamma) {
  // The hold is a named object so that it lasts until the result has been computed; an unnamed
  // temporary would end at the semicolon.
  const OwnerHold hold(Record(self).Core);
  return ApplyOptions(Record(self), gamma, screenGamma);
}

bool rbOpenReadFile(REALobject self, REALfolderItem file) {
  PNGReaderInstance* instance = Instance(self);
  const OwnerHold hold(instance->Reader.Core);
  ReleaseSources(instance);
  if (file) KeepSourceFile(instance, file);
  return OpenReadFile(instance->Reader, file);
}

bool rbOpenReadString(REALobject self, REALstring data) {
  PNGReaderInstance* instance = Instance(self);
  const OwnerHold hold(instance->Reader.Core);
  ReleaseSources(instance);
  if (data) KeepSourceData(instance, data);
  return OpenReadString(instance->Reader, data);
}

bool rbOpenRead(REALobject self, REALfolderItem file, REALstring data) {
  PNGReaderInstance* instance = Instance(self);
  const OwnerHold hold(instance->Reader.Core);
  ReleaseSources(instance);
  if (file) KeepSourceFile(instance, file);
  if (data) KeepSourceData(instance, data);
  return OpenRead(instance->Reader, file, data);
}

bool rbReadPicture(REALobject self) {
  const OwnerHold hold(Record(self).Core);
  return ReadPicture(Record(self));
}

// GetRowBytes sets no recovery point and raises no event, so no hold is taken.
RBInteger rbGetRowBytes(REALobject self) { return GetRowBytes(Record(self)); }

REALmemoryBlock rbReadRow(REALobject self) {
  const OwnerHold hold(Record(self).Core);
  return ReadRow(Record(self));
}

bool rbReadRowMem(REALobject self, REALmemoryBlock block) {
  const OwnerHold hold(Record(self).Core);
  return block && ReadRow(Record(self), block);
}

bool rbReadRowMaskOnly(REALobject self, REALmemoryBlock block) {
  const OwnerHold hold(Record(self).Core);
  // The full row lands in the block before it is packed to one byte a pixel, so the block needs
  // RowBytes bytes: 100 pixels at 8 bits take 400, and the mask ends up in the first 100.
  return block && ReadRowMaskOnly(Record(self), block);
}

bool rbReadRowAlphaOnly(REALobject self, REALmemoryBlock block) {
  const OwnerHold hold(Record(self).Core);
  return block && ReadRowAlphaOnly(Record(self), block);
}

bool rbReadICCProfile(REALobject self, REALstring* name, RBInteger* compression, REALstring* profile) {
  return ReadICCProfile(Record(self), name, compression, profile);
}

bool rbReadsRGBTag(REALobject self, RBInteger* intent) { return ReadsRGBTag(Record(self), intent); }
