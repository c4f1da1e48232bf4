#include "picture/description_lock.h"

#include "host/entry_points.h"
#include "host/services.h"

bool LockDescription(REALpicture picture, REALpictureDescription* description, uint32_t kind) {
  *description = REALpictureDescription{};
  if (REALLockPictureDescription(picture, description, kind)) return true;
  if (rbversion_rbversion < 2012.0) unlockPictureDescription(picture);
  return false;
}
