// Locking a picture's description, with the older hosts' rule.
#pragma once

#include "picture/picture_kinds.h"
#include "pngzux/abi.h"

// "REALLockPictureDescription" for kind; true when the pixels are locked.
// Hosts before 2012.0 keep part of a failed lock, so there a failed lock is
// followed by "unlockPictureDescription" all the same.
bool LockDescription(REALpicture picture, REALpictureDescription* description, PictureKind kind);
