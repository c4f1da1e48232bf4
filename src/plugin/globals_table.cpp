// The global methods: PNG strings to pictures and back.
#include "oneshot/functions.h"
#include "plugin/registry.h"
#include "plugin/table.h"

namespace {

namespace d = pngzux::global;
using registry::MethodEntry;

}  // namespace

REALmethodDefinition gGlobalMethods[kGlobalMethodCount] = {
    MethodEntry(d::kStringToPNGPicture, PNGStringToPNGPictureZUX, kFlagConsole),
    MethodEntry(d::kStringToPicture, PNGStringToPictureZUX, kFlagConsoleDeferred),
    MethodEntry(d::kPictureToString2, PictureToPNGStringZUX2, kFlagConsoleDeferred),
    MethodEntry(d::kPictureToString3, PictureToPNGStringZUX3, kFlagConsoleDeferred),
    MethodEntry(d::kPictureToString4, PictureToPNGStringZUX4, kFlagConsoleDeferred),
    MethodEntry(d::kPictureToString5, PictureToPNGStringZUX5, kFlagConsoleDeferred),
};
