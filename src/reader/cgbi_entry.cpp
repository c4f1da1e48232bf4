// "OpenSpecialData(data as string) as boolean" of PNGReaderZUX.
#include "host/entry_points.h"
#include "host/instance.h"
#include "reader/cgbi.h"
#include "reader/metadata.h"
#include "reader/reader.h"
#include "reader/reader_entries.h"

bool rbOpenSpecialData(REALobject reader, REALstring data) {
  if (!reader) return false;
  PNGReader& r = InstanceData<PNGReaderInstance>(reader, gPNGReaderClass)->Reader;
  // The reader's own limits: an image it would refuse is not converted.
  const CgbiLimits limits{static_cast<uint32_t>(GetMaxWidth(r)), static_cast<uint32_t>(GetMaxHeight(r))};
  REALstring converted = ConvertCgBI(data, limits);
  // A failed conversion leaves the reader as it was.
  if (!converted) return false;
  // CgBI pixels are BGRA; set once the output exists, also when opening fails.
  r.SwapRB = true;
  bool opened = rbOpenReadString(reader, converted);
  REALUnlockString(converted);
  return opened;
}
