// One-call loading: a PNG string or file into pictures, through a reader
// record of its own that raises no events.
#include "host/entry_points.h"
#include "oneshot/oneshot.h"
#include "picture/compose.h"
#include "reader/reader.h"

namespace {

// OpenPNG's load; with ownMask the alpha goes into the picture's own mask
// and result.Mask stays nil.
bool Load(PNGPictureData& result, REALfolderItem file, REALstring data, float gamma, bool allowDamaged,
          bool ownMask) {
  PNGReader reader{};
  if (Init(reader, nullptr, nullptr)) {
    // A caller who did not ask for damaged images must not get one.
    reader.AllowDamaged = allowDamaged;
    reader.MaskOfPict = ownMask;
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

}  // namespace

bool OpenPNG(PNGPictureData& result, REALfolderItem file, REALstring data, float gamma, bool allowDamaged) {
  return Load(result, file, data, gamma, allowDamaged, false);
}

REALpicture CombinePictureWithMask(PNGPictureData& data) {
  return CreatePictureWithMask(data.Pict, data.Mask, data.Width, data.Height);
}

// Decoded straight into the picture and its own mask: the same picture as
// CombinePictureWithMask makes of OpenPNG's two, without them.
REALpicture StringToPicture(REALstring data, float gamma, bool allowDamaged) {
  PNGPictureData loaded{};
  Load(loaded, nullptr, data, gamma, allowDamaged, true);
  return loaded.Pict;
}
