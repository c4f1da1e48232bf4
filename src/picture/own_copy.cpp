/*
 * Copies pixels row by row between two pictures that both lock as libgd true-colour images of the
 * same size. Any other pair gives false with no pixel moved, and no description stays locked on
 * return.
 */
#include <cstdint>
#include <cstring>

#include "host/entry_points.h"
#include "picture/description_lock.h"
#include "picture/editor.h"
#include "picture/gd_image.h"
#include "picture/picture_kinds.h"

namespace {

const GdImage* Raster(const REALpictureDescription& description) {
  if (description.kind != static_cast<uint32_t>(PictureKind::GdImage)) return nullptr;
  return static_cast<const GdImage*>(description.data);
}

// Palette images have pixels set and are refused. An image of width or height 0 passes, and the
// copy then succeeds without moving anything.
bool Copyable(const GdImage* image) {
  return image && image->pixels == nullptr && image->tpixels && image->sx >= 0 && image->sy >= 0 &&
         image->sx <= INT32_MAX / 4;
}

}  // namespace

bool OwnCopy(REALpicture destination, REALpicture source, RBInteger w, RBInteger h, RBInteger sw,
             RBInteger sh) {
  if (!destination || !source || sw != w || sh != h) return false;
  REALpictureDescription from{}, to{};
  if (!LockDescription(source, &from, PictureKind::GdImage)) return false;
  if (!LockDescription(destination, &to, PictureKind::GdImage)) {
    unlockPictureDescription(source);
    REALPictureClearCache(destination);
    return false;
  }

  const GdImage* in = Raster(from);
  const GdImage* out = Raster(to);
  bool ok = Copyable(in) && Copyable(out) && in->sx == out->sx && in->sy == out->sy;
  if (ok) {
    // Only the pixels move: a row of 100 takes 400 bytes.
    size_t bytes = static_cast<size_t>(in->sx) * 4;
    for (int32_t y = 0; y < in->sy; ++y) {
      // memmove: a host may hand out the same raster twice.
      std::memmove(out->tpixels[y], in->tpixels[y], bytes);
    }
  }

  unlockPictureDescription(destination);
  unlockPictureDescription(source);
  REALPictureClearCache(destination);
  return ok;
}
