// One-call loading: a PNG string or file into pictures, through a reader
// record of its own that raises no events.
#include "host/entry_points.h"
#include "oneshot/oneshot.h"
#include "picture/compose.h"
#include "reader/reader.h"

bool OpenPNG(PNGPictureData& result, REALfolderItem file, REALstring data, float gamma, bool allowDamaged) {
  PNGReader reader{};
  if (Init(reader, nullptr, nullptr)) {
    // A caller who did not ask for damaged images must not get one.
    reader.AllowDamaged = allowDamaged;
    if (OpenRead(reader, file, data) && ApplyOptions(reader, gamma, -1.0) && ReadPicture(reader)) {
      TakePictures(reader, &result.Pict, &result.Mask);
      // The pictures' size: a damaged image may get fewer rows than its header.
      result.Width = reader.Width;
      result.Height = reader.PictureRows;
    }
  }
  Finish(reader);
  return result.Pict != nullptr;
}

REALpicture CombinePictureWithMask(PNGPictureData& data) {
  return CreatePictureWithMask(data.Pict, data.Mask, data.Width, data.Height);
}

REALpicture StringToPicture(REALstring data, float gamma, bool allowDamaged) {
  PNGPictureData loaded{};
  REALpicture result =
      OpenPNG(loaded, nullptr, data, gamma, allowDamaged) ? CombinePictureWithMask(loaded) : nullptr;
  REALUnlockObject(loaded.Mask);
  REALUnlockObject(loaded.Pict);
  return result;
}
