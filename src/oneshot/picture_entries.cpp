// Entries of the host class PNGPictureZUX: the result of a one-call load.
#include <cstddef>

#include "host/entry_points.h"
#include "host/instance.h"
#include "oneshot/functions.h"
#include "oneshot/picture_data.h"
#include "picture/compose.h"

// The host addresses the fields by word: 0, 4, 8 and 12 on a 32-bit host.
static_assert(offsetof(PNGPictureData, Mask) == 0 * sizeof(RBWord), "Mask offset");
static_assert(offsetof(PNGPictureData, Pict) == 1 * sizeof(RBWord), "Pict offset");
static_assert(offsetof(PNGPictureData, Width) == 2 * sizeof(RBWord), "Width offset");
static_assert(offsetof(PNGPictureData, Height) == 3 * sizeof(RBWord), "Height offset");

namespace {

PNGPictureData& Data(REALobject self) {
  return *InstanceData<PNGPictureData>(self, gPNGPictureClass);
}

}  // namespace

void PNGPictureDestructor(REALobject self) {
  PNGPictureData& data = Data(self);
  REALUnlockObject(data.Mask);
  data.Mask = nullptr;
  REALUnlockObject(data.Pict);
  data.Pict = nullptr;
}

REALpicture CombinePictureWithMask(REALobject self) {
  const PNGPictureData& data = Data(self);
  return CreatePictureWithMask(data.Pict, data.Mask, data.Width, data.Height);
}
