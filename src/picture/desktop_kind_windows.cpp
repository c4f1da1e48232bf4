/*
 * Selects the Direct2D byte reader for desktop pictures on Windows.
 */
#ifdef _WIN32
#include "picture/desktop_pixels.h"

uint32_t DesktopPictureKind() { return 14; }
#endif
