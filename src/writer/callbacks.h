// libpng's output callbacks of the writer (errors and warnings go through
// the shared core's callbacks).
#pragma once

#include <png.h>

#include "writer/writer.h"

// The in-memory destination; its I/O pointer is the record.
void WriteFunction(png_structp png, png_bytep data, size_t length);
void FlushFunction(png_structp png);

// Installed whenever no destination is open, so libpng's default stream
// (stdio on a nil FILE) is never written through.
void RefuseWriteFunction(png_structp png, png_bytep data, size_t length);
void InstallNoDestination(png_structp png);
