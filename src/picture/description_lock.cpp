#include "picture/description_lock.h"

#include "host/entry_points.h"
#include "host/services.h"

// From this version on a failed lock leaves nothing to undo.
constexpr double kHostCleanFailedLock = 2012.0;

bool LockDescription(REALpicture picture, REALpictureDescription* description, PictureKind kind) {
  *description = REALpictureDescription{};
  if (REALLockPictureDescription(picture, description, static_cast<uint32_t>(kind))) return true;
  if (rbversion_rbversion < kHostCleanFailedLock) unlockPictureDescription(picture);
  return false;
}
