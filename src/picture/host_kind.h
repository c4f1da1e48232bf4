// Internal: the process-wide host-kind flags of the picture editors.
#pragma once

#include <optional>

#include "picture/picture_kinds.h"

// Both flags back to false, so that one test process can play several kinds
// of host in turn. Never called by the plugin itself.
void ResetHostKindForTesting();

// Desktop pictures are locked with this kind in place of the platform's
// (none restores it), so one test process can play every desktop platform.
void SetDesktopKindForTesting(std::optional<PictureKind> kind);
