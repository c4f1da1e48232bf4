// libpng callbacks of the writer. Each finds the record through
// png_get_error_ptr: the write state is made with the record as its error
// pointer, and the destinations are installed with a nil I/O pointer.
#pragma once

#include <png.h>

#include "writer/writer.h"

// Raise Error or Warning on the owner with libpng's text; the error callback
// then jumps back to the running operation's recovery point.
void user_error_fn_writer(png_structp png, png_const_charp message);
void user_warning_fn_writer(png_structp png, png_const_charp message);

// The in-memory destination.
void WriteFunction(png_structp png, png_bytep data, size_t length);
void FlushFunction(png_structp png);

// Installed whenever no destination is open, so libpng's default stream
// (stdio on a nil FILE) is never written through.
void RefuseWriteFunction(png_structp png, png_bytep data, size_t length);
void InstallNoDestination(png_structp png);

constexpr const char* kNoDestinationMessage = "No write destination is open";
// libpng's own text for a failed allocation.
constexpr const char* kOutOfMemoryMessage = "Out of memory";
