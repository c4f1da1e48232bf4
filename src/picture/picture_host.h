// What the picture code knows of the process it runs in: what kind of host
// it is, once a host has said so, the kind desktop pictures are locked with,
// and where the CoreGraphics getters of kind-8 pictures come from. One
// record for the process, reached through CurrentPictureHost: the plugin's
// definition is process_picture_host.cpp (this platform's kind and
// CoreGraphics); the unit tests link one of their own in its place, which
// lets a test process play every kind of host in turn.
#pragma once

#include <atomic>

#include "picture/coregraphics_calls.h"
#include "picture/picture_kinds.h"

struct PictureHost {
  // What kind of host is running: each only ever set, and once one is, the
  // other is never asked. Host threads may learn it at the same time.
  std::atomic<signed char> desktop;
  std::atomic<signed char> console;
  const PictureKindRow* desktopKind;
  // The CoreGraphics calls, or null where there are none (or not yet).
  const CoreGraphicsCalls* (*coreGraphics)();
};

PictureHost& CurrentPictureHost();
