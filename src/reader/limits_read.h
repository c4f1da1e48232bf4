// The reader's bounds on what a file may make it do: the user limits
// (MaxWidth, MaxHeight, MaxChunkBytes, MaxMetadataBytes; the first three
// live in libpng's read state, which checks them while it reads) and the
// image data after a complete image.
#pragma once

#include <png.h>

#include <cstddef>
#include <cstdint>

// Image data bytes libpng may read once every row is out: a valid stream
// has at most its Adler-32 and a few flush bytes left then. At deflate's
// best ratio this is about 32 MiB of inflate work (10 MB of extra data can
// inflate for half a minute).
constexpr uint64_t kMaxImageDataAfterImage = 32 * 1024;

// Counts a read of `length` bytes that libpng is about to make; past the
// bound it ends the read through libpng's error path. Both read functions
// call it first.
void LimitImageDataRead(png_structp png, size_t length);
