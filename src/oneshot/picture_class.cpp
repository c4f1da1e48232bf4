// The host class PNGPictureZUX: the result of a one-call load.
#include <cstddef>
#include <iterator>

#include "host/declarations.h"
#include "host/entry_points.h"
#include "host/instance.h"
#include "oneshot/picture_data.h"
#include "picture/compose.h"

// The host addresses the fields by word: 0, 4, 8 and 12 on a 32-bit host.
static_assert(offsetof(PNGPictureData, Mask) == 0 * sizeof(RBWord), "Mask offset");
static_assert(offsetof(PNGPictureData, Pict) == 1 * sizeof(RBWord), "Pict offset");
static_assert(offsetof(PNGPictureData, Width) == 2 * sizeof(RBWord), "Width offset");
static_assert(offsetof(PNGPictureData, Height) == 3 * sizeof(RBWord), "Height offset");

namespace {

// The class record is passed along because the host writes the offset of the instance data into
// it.
PNGPictureData& Data(REALobject self) {
  return *InstanceData<PNGPictureData>(self, gPNGPictureClass);
}

// Drops the references the object holds on its two pictures. The fields are cleared so that no
// pointer to a released picture stays in the instance data. Mask can be null here, for an image
// without alpha.
void PNGPictureDestructor(REALobject self) {
  PNGPictureData& data = Data(self);
  REALUnlockObject(data.Mask);
  data.Mask = nullptr;
  REALUnlockObject(data.Pict);
  data.Pict = nullptr;
}

// Reads the four fields as they are at the time of the call, so values written through the
// properties since the load go into the result.
REALpicture CombinePictureWithMask(REALobject self) {
  const PNGPictureData& data = Data(self);
  return CreatePictureWithMask(data.Pict, data.Mask, data.Width, data.Height);
}

// The rows carry field offsets instead of accessor functions, so the host gets at the fields
// directly. The numbers and the pictures differ in their console flag.
REALproperty gPictureProperties[] = {
    {0, "Width", "Integer", kFlagStandard | kFlagConsole, kStandardAccess, kStandardAccess,
     offsetof(PNGPictureData, Width), 0, 0, 0, 0, 0},
    {0, "Height", "Integer", kFlagStandard | kFlagConsole, kStandardAccess, kStandardAccess,
     offsetof(PNGPictureData, Height), 0, 0, 0, 0, 0},
    {0, "Mask", "Picture", kFlagStandard | kFlagConsoleDeferred, kStandardAccess, kStandardAccess,
     offsetof(PNGPictureData, Mask), 0, 0, 0, 0, 0},
    {0, "Pict", "Picture", kFlagStandard | kFlagConsoleDeferred, kStandardAccess, kStandardAccess,
     offsetof(PNGPictureData, Pict), 0, 0, 0, 0, 0},
};

REALmethodDefinition gPictureMethods[] = {
    {reinterpret_cast<void*>(CombinePictureWithMask), nullptr, "CombinePictureWithMask as picture",
     kFlagConsoleDeferred, 0, 0},
};

// The same 0 that the load and save declarations give gamma as its default.
REALconstant gPictureConstants[] = {
    {"kDefaultGamma = 0", 0, 0, 0, 0},
};

REALmethodDefinition gPictureSharedMethods[] = {
    {reinterpret_cast<void*>(GetPNGVersion), nullptr, "PNGLibVersion as string", kFlagConsole, 0,
     0},
};

}  // namespace

// sizeof tells the host how much instance data an object needs, so a field added to the struct
// needs no change here. The destructor is set because the object owns picture references.
REALclassDefinition gPNGPictureClass = {
    13,                                // version, set before registration
    "PNGPictureZUX",
    0,
    sizeof(PNGPictureData),
    0,                                 // host slot
    nullptr,                           // no constructor: a new object is all nil and 0
    PNGPictureDestructor,
    gPictureProperties, static_cast<RBInteger>(std::size(gPictureProperties)),
    gPictureMethods, static_cast<RBInteger>(std::size(gPictureMethods)),
    nullptr, 0,                        // no events
    0, 0, 0, 0, 0,
    gPictureConstants, static_cast<RBInteger>(std::size(gPictureConstants)),
    kFlagConsole,
    nullptr, 0,                        // no shared properties
    gPictureSharedMethods, static_cast<RBInteger>(std::size(gPictureSharedMethods)),
    0, 0, 0, 0,
};
