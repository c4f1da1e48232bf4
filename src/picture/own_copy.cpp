#include <cstdint>
#include <cstring>

#include "host/entry_points.h"
#include "picture/description_lock.h"
#include "picture/editor.h"

namespace {

const REALhostRaster* Raster(const REALpictureDescription& description) {
  if (description.kind != kPictureDescHostRaster) return nullptr;
  return static_cast<const REALhostRaster*>(description.data);
}

bool Copyable(const REALhostRaster* raster) {
  return raster && raster->zero == 0 && raster->rowTable && raster->width >= 0 &&
         raster->height >= 0 && raster->width <= INT32_MAX / 4;
}

}  // namespace

bool OwnCopy(REALpicture destination, REALpicture source, RBInteger w, RBInteger h, RBInteger sw,
             RBInteger sh) {
  if (!destination || !source || sw != w || sh != h) return false;
  REALpictureDescription from{}, to{};
  if (!LockDescription(source, &from, kPictureDescHostRaster)) return false;
  if (!LockDescription(destination, &to, kPictureDescHostRaster)) {
    unlockPictureDescription(source);
    REALPictureClearCache(destination);
    return false;
  }

  const REALhostRaster* in = Raster(from);
  const REALhostRaster* out = Raster(to);
  bool ok = Copyable(in) && Copyable(out) && in->width == out->width && in->height == out->height;
  if (ok) {
    size_t bytes = static_cast<size_t>(in->width) * 4;
    for (int32_t y = 0; y < in->height; ++y) {
      // memmove: a host may hand out the same raster twice.
      std::memmove(out->rowTable[y], in->rowTable[y], bytes);
    }
  }

  unlockPictureDescription(destination);
  unlockPictureDescription(source);
  REALPictureClearCache(destination);
  return ok;
}
