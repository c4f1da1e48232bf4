// One-call loading: a PNG string or file into a PNGPictureZUX or a picture,
// through a reader record of its own that raises no events.
#include "host/entry_points.h"
#include "host/instance.h"
#include "oneshot/functions.h"
#include "oneshot/picture_data.h"
#include "picture/compose.h"
#include "reader/reader.h"

namespace {

// A new PNGPictureZUX holding the image, or nil.
REALobject LoadPictureObject(REALfolderItem file, REALstring data, float gamma,
                             bool allowDamaged) {
  REALobject object = PluginNewInstance("PNGPictureZUX");
  if (!object) return nullptr;
  PNGPictureData& result = *InstanceData<PNGPictureData>(object, gPNGPictureClass);
  if (OpenPNG(result, file, data, gamma, allowDamaged)) return object;
  REALUnlockObject(object);
  return nullptr;
}

}  // namespace

bool OpenPNG(PNGPictureData& result, REALfolderItem file, REALstring data, float gamma,
             bool allowDamaged) {
  PNGReader reader{};
  if (Init(reader, nullptr, nullptr, nullptr)) {
    // A caller who did not ask for damaged images must not get one.
    reader.AllowDamaged = allowDamaged;
    if (OpenRead(reader, file, data) && ApplyOptions(reader, gamma, -1.0) &&
        ReadPicture(reader)) {
      TakePictures(reader, &result.Pict, &result.Mask);
      // The pictures' size: a damaged image may get fewer rows than its header.
      result.Width = reader.Width;
      result.Height = reader.PictureRows;
    }
  }
  Finish(reader);
  return result.Pict != nullptr;
}

REALobject PNGStringToPNGPictureZUX(REALstring data, float gamma, bool allowDamaged) {
  return LoadPictureObject(nullptr, data, gamma, allowDamaged);
}

REALobject OpenAsPNGZUX(REALfolderItem file, float gamma, bool allowDamaged) {
  return LoadPictureObject(file, nullptr, gamma, allowDamaged);
}

REALpicture PNGStringToPictureZUX(REALstring data, float gamma, bool allowDamaged) {
  PNGPictureData loaded{};
  REALpicture result = nullptr;
  if (OpenPNG(loaded, nullptr, data, gamma, allowDamaged)) {
    result = CreatePictureWithMask(loaded.Pict, loaded.Mask, loaded.Width, loaded.Height);
  }
  REALUnlockObject(loaded.Mask);
  REALUnlockObject(loaded.Pict);
  return result;
}
