// The global methods: PNG strings to pictures and back.
#include "oneshot/functions.h"
#include "plugin/registry.h"
#include "plugin/table.h"

namespace {

namespace d = pngzux::global;
using registry::GlobalMethodEntry;

}  // namespace

// FoldMethods changes the flags in place, so the table cannot be const. All kGlobalMethodCount
// entries are handed to the host, and a shorter list here would leave zero-filled entries at the
// end that are registered too.
REALmethodDefinition gGlobalMethods[kGlobalMethodCount] = {
    GlobalMethodEntry(d::kStringToPNGPicture, PNGStringToPNGPictureZUX, kFlagConsole),
    GlobalMethodEntry(d::kStringToPicture, PNGStringToPictureZUX, kFlagConsoleDeferred),
    GlobalMethodEntry(d::kPictureToString2, PictureToPNGStringZUX2, kFlagConsoleDeferred),
    GlobalMethodEntry(d::kPictureToString3, PictureToPNGStringZUX3, kFlagConsoleDeferred),
    GlobalMethodEntry(d::kPictureToString4, PictureToPNGStringZUX4, kFlagConsoleDeferred),
    GlobalMethodEntry(d::kPictureToString5, PictureToPNGStringZUX5, kFlagConsoleDeferred),
};
