// The unit tests' picture host: what the picture code takes for the process
// (src/picture/picture_host.h), chosen by each test.
#pragma once

#include "picture/picture_host.h"

// A new host of unknown kind, whose desktop pictures are locked as
// desktopKind and whose kind-8 pictures are read through coreGraphics (null:
// there is no CoreGraphics).
void StartPictureHost(const PictureKindRow& desktopKind, const CoreGraphicsCalls* (*coreGraphics)());
