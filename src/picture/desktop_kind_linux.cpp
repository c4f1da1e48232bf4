/*
 * Selects the cairo reader for desktop pictures on this platform.
 */
#if !defined(__APPLE__) && !defined(_WIN32)
#include "picture/desktop_pixels.h"

uint32_t DesktopPictureKind() { return 12; }
#endif
