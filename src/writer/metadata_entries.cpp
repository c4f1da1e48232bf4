// Method entries of PNGWriterZUX for text, EXIF, time and background.
#include "plugin/instance.h"
#include "writer/writer.h"
#include "writer/writer_entries.h"

namespace {

PNGWriter& Record(REALobject self) { return *InstanceData<PNGWriter>(self, gPNGWriterClass); }

}  // namespace

// Each may raise Error or Warning: the object is held until it returns.

bool rbAddText(REALobject self, REALstring key, REALstring value, bool compress) {
  const OwnerHold hold(Record(self).Core);
  return AddText(Record(self), key, value, compress);
}

bool rbSetExif(REALobject self, REALstring data) {
  const OwnerHold hold(Record(self).Core);
  return SetExif(Record(self), data);
}

bool rbSetTime(REALobject self, REALstring text) {
  const OwnerHold hold(Record(self).Core);
  return SetTime(Record(self), text);
}

bool rbSetTimeNow(REALobject self) {
  const OwnerHold hold(Record(self).Core);
  return SetTimeNow(Record(self));
}

bool rbSetBackground(REALobject self, RBColor color) {
  const OwnerHold hold(Record(self).Core);
  return SetBackground(Record(self), color);
}
