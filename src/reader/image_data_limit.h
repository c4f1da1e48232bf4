// The bound on image data that follows a complete image. After the last
// row libpng inflates whatever is left of the image data stream, output
// that no row takes: 10 MB of extra data can inflate for half a minute.
#pragma once

#include <png.h>

#include <cstdint>

// Image data bytes libpng may read once every row is out: a valid stream
// has at most its Adler-32 and a few flush bytes left then. At deflate's
// best ratio this is about 32 MiB of inflate work.
constexpr uint64_t kMaxImageDataAfterImage = 32 * 1024;

// Counts a read of `length` bytes that libpng is about to make; past the
// bound it ends the read through libpng's error path. Both read functions
// call it first.
void LimitImageDataRead(png_structp png, size_t length);

// libpng's stream reader for a file source (the FILE* of png_get_io_ptr),
// with the bound above.
void FileReadFunction(png_structp png, png_bytep buffer, size_t length);
