// Method entries of PNGWriterZUX for text, EXIF, time and background.
#include "host/instance.h"
#include "writer/writer.h"
#include "writer/writer_entries.h"

namespace {

PNGWriter& Record(REALobject self) { return *InstanceData<PNGWriter>(self, gPNGWriterClass); }

}  // namespace

bool rbAddText(REALobject self, REALstring key, REALstring value, bool compress) {
  return AddText(Record(self), key, value, compress);
}

bool rbSetExif(REALobject self, REALstring data) { return SetExif(Record(self), data); }

bool rbSetTime(REALobject self, REALstring text) { return SetTime(Record(self), text); }

bool rbSetTimeNow(REALobject self) { return SetTimeNow(Record(self)); }

bool rbSetBackground(REALobject self, RBColor color) { return SetBackground(Record(self), color); }
