// PNGPictureZUX as the host sees it.
#include <cstddef>

#include "oneshot/functions.h"
#include "oneshot/picture_data.h"
#include "plugin/registry.h"
#include "plugin/table.h"

namespace {

namespace d = pngzux::picture;
using registry::StandardProperty;

// Fields are described by their offset in PNGPictureData, so the table follows the struct when it
// is recompiled. Mask and Pict have the deferred console flag, unlike the two sizes, and so lose
// console use on hosts older than kHostDeferredFlags.
REALproperty gPictureProperties[] = {
    StandardProperty(d::kWidth, offsetof(PNGPictureData, Width), kFlagRuntimeOnly | kFlagConsole),
    StandardProperty(d::kHeight, offsetof(PNGPictureData, Height), kFlagRuntimeOnly | kFlagConsole),
    StandardProperty(d::kMask, offsetof(PNGPictureData, Mask),
                     kFlagRuntimeOnly | kFlagConsoleDeferred),
    StandardProperty(d::kPict, offsetof(PNGPictureData, Pict),
                     kFlagRuntimeOnly | kFlagConsoleDeferred),
};

REALmethodDefinition gPictureMethods[] = {
    registry::MethodEntry(d::kCombine, CombinePictureWithMask, kFlagConsoleDeferred),
};

REALconstant gPictureConstants[] = {
    registry::ConstantEntry(d::constant::kDefaultGamma),
};

REALmethodDefinition gPictureSharedMethods[] = {
    registry::SharedMethodEntry(d::kPNGLibVersion, GetPNGVersion, kFlagConsole),
};

}  // namespace

// The arguments are positional, so an empty list has to hold the place of the events. The size
// given here is the exact struct size; RegisterClass rounds it up before the host sees it.
REALclassDefinition gPNGPictureClass = registry::ClassRecord({
    d::kClass,
    static_cast<RBInteger>(sizeof(PNGPictureData)),
    nullptr,  // no constructor: a new object is all nil and 0
    PNGPictureDestructor,
    kFlagConsole,
    registry::Of(gPictureProperties),
    registry::Of(gPictureMethods),
    {},  // no events
    registry::Of(gPictureConstants),
    registry::Of(gPictureSharedMethods),
});
