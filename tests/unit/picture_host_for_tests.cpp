// The unit tests' side of the picture seam (src/picture/picture_host.h): in
// place of the plugin's process_picture_host.cpp, one record that each test
// host starts afresh, with the desktop kind and CoreGraphics it chooses.
#include "picture_host_for_tests.h"

namespace {

const CoreGraphicsCalls* NoCoreGraphics() { return nullptr; }

PictureHost gHost{0, 0, &PlatformDesktopKind(), NoCoreGraphics};

}  // namespace

PictureHost& CurrentPictureHost() { return gHost; }

void StartPictureHost(const PictureKindRow& desktopKind, const CoreGraphicsCalls* (*coreGraphics)()) {
  gHost.desktop = 0;
  gHost.console = 0;
  gHost.desktopKind = &desktopKind;
  gHost.coreGraphics = coreGraphics ? coreGraphics : NoCoreGraphics;
}
