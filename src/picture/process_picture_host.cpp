// The plugin's picture host: the process's one record, this platform's
// desktop kind and its CoreGraphics (none but on macOS).
#include "picture/picture_host.h"

PictureHost& CurrentPictureHost() {
  static PictureHost host{0, 0, &PlatformDesktopKind(), PlatformCoreGraphics};
  return host;
}
