// "OpenSpecialData(data as string) as boolean" of PNGReaderZUX.
#include "host/entry_points.h"
#include "host/instance.h"
#include "reader/reader.h"
#include "reader/reader_entries.h"

bool rbOpenSpecialData(REALobject reader, REALstring data) {
  if (!reader) return false;
  REALstring converted = ConvertCgBI(data);
  // A failed conversion leaves the reader as it was.
  if (!converted) return false;
  // CgBI pixels are BGRA; set once the output exists, also when opening fails.
  InstanceData<PNGReaderInstance>(reader, gPNGReaderClass)->Reader.SwapRB = true;
  bool opened = rbOpenReadString(reader, converted);
  REALUnlockString(converted);
  return opened;
}
