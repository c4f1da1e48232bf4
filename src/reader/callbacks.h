// The input callback the reader installs in libpng's read state (errors
// and warnings go through the shared core's callbacks).
#pragma once

#include <png.h>

// Delivers the in-memory source (the PNGMemorySource of png_get_io_ptr);
// zero bytes past its end.
void ReadFunction(png_structp png, png_bytep buffer, size_t length);
