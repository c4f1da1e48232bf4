// PNGPictureZUX as the host sees it: its table and its bindings.
#include "plugin/picture_class.h"

#include "host/entry_points.h"
#include "oneshot/oneshot.h"
#include "plugin/bind.h"
#include "plugin/registry.h"

namespace binding {

// The offset is read from the record at each call, as the host fills it in when the class is
// registered; before that, Of must not be used.
template <>
struct Instance<PNGPictureData> {
  static PNGPictureData& Of(REALobject self) { return *InstanceData<PNGPictureData>(self, gPNGPictureClass); }
};

}  // namespace binding

// The object is made first, because OpenPNG fills its instance data. When opening fails, the new
// reference is released, so the caller gets nil and not an empty object.
REALobject NewPictureObject(REALfolderItem file, REALstring data, float gamma, bool allowDamaged) {
  REALobject object = PluginNewInstance(pngzux::picture::kClass);
  if (!object) return nullptr;
  if (OpenPNG(binding::Instance<PNGPictureData>::Of(object), file, data, gamma, allowDamaged)) return object;
  REALUnlockObject(object);
  return nullptr;
}

namespace {

namespace d = pngzux::picture;
using registry::StandardProperty;

// No constructor: a new object is all nil and 0.
void Destruct(REALobject self) {
  // Mask and Pict are the two references the object owns. Width and Height need no release.
  PNGPictureData& data = binding::Instance<PNGPictureData>::Of(self);
  REALUnlockObject(data.Mask);
  data.Mask = nullptr;
  REALUnlockObject(data.Pict);
  data.Pict = nullptr;
}

// The offsets count from the start of the instance data, so a field can move within PNGPictureData
// without a change here.
REALproperty gProperties[] = {
    StandardProperty(d::kWidth, offsetof(PNGPictureData, Width), kFlagRuntimeOnly | kFlagConsole),
    StandardProperty(d::kHeight, offsetof(PNGPictureData, Height), kFlagRuntimeOnly | kFlagConsole),
    StandardProperty(d::kMask, offsetof(PNGPictureData, Mask), kFlagRuntimeOnly | kFlagConsoleDeferred),
    StandardProperty(d::kPict, offsetof(PNGPictureData, Pict), kFlagRuntimeOnly | kFlagConsoleDeferred),
};

REALmethodDefinition gMethods[] = {
    registry::MethodEntry(d::kCombine, binding::Bind<&CombinePictureWithMask>{}, kFlagConsoleDeferred),
};

REALconstant gConstants[] = {
    registry::ConstantEntry(d::constant::kDefaultGamma),
};

REALmethodDefinition gSharedMethods[] = {
    registry::SharedMethodEntry(d::kPNGLibVersion, GetPNGVersion, kFlagConsole),
};

}  // namespace

// Must stay this one writable record: registration adjusts it, the host writes the instance offset
// into it, and Instance reads that offset back.
REALclassDefinition gPNGPictureClass = registry::ClassRecord({
    d::kClass,
    static_cast<RBInteger>(sizeof(PNGPictureData)),
    nullptr,
    Destruct,
    kFlagConsole,
    registry::Of(gProperties),
    registry::Of(gMethods),
    {},  // no events
    registry::Of(gConstants),
    registry::Of(gSharedMethods),
});
