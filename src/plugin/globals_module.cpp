// The global methods: PNG strings to pictures and back. Each entry is named
// after its handle, or is the operation itself where the signatures agree.
#include "oneshot/oneshot.h"
#include "plugin/picture_class.h"
#include "plugin/registry.h"
#include "plugin/table.h"

namespace {

namespace d = pngzux::global;
using registry::GlobalMethodEntry;

// The null file leaves the string as the only source.
REALobject StringToPNGPicture(REALstring data, float gamma, bool allowDamaged) {
  return NewPictureObject(nullptr, data, gamma, allowDamaged);
}

// The save's own result is dropped: the string tells the outcome. It starts as null and stays so
// unless the save fills it in.
REALstring PictureToString2(REALpicture pic, float gamma) {
  REALstring png = nullptr;
  SaveWithOwnMask(pic, &png, nullptr, gamma, false, -1);
  return png;
}

// Same pattern as PictureToString2, but with the caller's mask, so it goes to SavePNG7.
REALstring PictureToString3(REALpicture pic, REALpicture mask, float gamma) {
  REALstring png = nullptr;
  SavePNG7(pic, mask, &png, nullptr, gamma, false, -1);
  return png;
}

REALstring PictureToString4(REALpicture pic, float gamma, bool interlace, RBInteger filter) {
  REALstring png = nullptr;
  SaveWithOwnMask(pic, &png, nullptr, gamma, interlace, filter);
  return png;
}

REALstring PictureToString5(REALpicture pic, REALpicture mask, float gamma, bool interlace,
                            RBInteger filter) {
  REALstring png = nullptr;
  SavePNG7(pic, mask, &png, nullptr, gamma, interlace, filter);
  return png;
}

}  // namespace

// The size is fixed by kGlobalMethodCount, which the registration loop and BuildGlobalsModule also
// use; with fewer entries than that, zero-filled ones would be registered. StringToPicture stands
// here without a wrapper of its own.
REALmethodDefinition gGlobalMethods[kGlobalMethodCount] = {
    GlobalMethodEntry(d::kStringToPNGPicture, StringToPNGPicture, kFlagConsole),
    GlobalMethodEntry(d::kStringToPicture, StringToPicture, kFlagConsoleDeferred),
    GlobalMethodEntry(d::kPictureToString2, PictureToString2, kFlagConsoleDeferred),
    GlobalMethodEntry(d::kPictureToString3, PictureToString3, kFlagConsoleDeferred),
    GlobalMethodEntry(d::kPictureToString4, PictureToString4, kFlagConsoleDeferred),
    GlobalMethodEntry(d::kPictureToString5, PictureToString5, kFlagConsoleDeferred),
};
