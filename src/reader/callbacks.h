// The callbacks the reader installs in libpng's read state.
#pragma once

#include <png.h>

// Raise the owner's Error event; the error callback then jumps back to the
// running operation's recovery point.
void user_error_fn_reader(png_structp png, png_const_charp message);
void user_warning_fn_reader(png_structp png, png_const_charp message);

// Delivers the in-memory source (the PNGMemorySource of png_get_io_ptr);
// zero bytes past its end.
void ReadFunction(png_structp png, png_bytep buffer, size_t length);
