/*
 * Selects the bitmap context reader for desktop pictures on macOS.
 */
#ifdef __APPLE__
#include "picture/desktop_pixels.h"

uint32_t DesktopPictureKind() { return 8; }
#endif
