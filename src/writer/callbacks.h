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

constexpr const char* kNoDestinationMessage = "No write destination is open";
constexpr const char* kImageEnded = "The image end has been written";
constexpr const char* kDestinationFixed = "The destination cannot change once the image information is written";
constexpr const char* kWriterBusy = "The writer cannot be called from its own event handler";
// What WriteInfo fixed: the header and every chunk before the image data.
constexpr const char* kHeaderFixed = "The header cannot change once the image information is written";
constexpr const char* kHeaderPropertiesFixed =
    "Width, Height, Type and BitDepth cannot change once the image information is written";
constexpr const char* kPaletteFixed = "The palette cannot change once the image information is written";
constexpr const char* kTransparencyFixed =
    "The transparency cannot change once the image information is written";
constexpr const char* kGammaFixed = "The gamma cannot change once the image information is written";
constexpr const char* kSRGBFixed = "The sRGB intent cannot change once the image information is written";
constexpr const char* kICCProfileFixed = "The ICC profile cannot change once the image information is written";
constexpr const char* kResolutionFixed = "The resolution cannot change once the image information is written";
constexpr const char* kExifFixed = "The EXIF data cannot change once the image information is written";
constexpr const char* kBackgroundFixed = "The background cannot change once the image information is written";
constexpr const char* kTimeWritten = "The time has already been written";
// libpng's own text for a failed allocation.
constexpr const char* kOutOfMemoryMessage = "Out of memory";
