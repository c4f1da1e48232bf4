// What the reader learns from each chunk header as libpng reads it, before
// libpng decides what to do with the chunk: the metadata budget's turn, the
// file's own sRGB chunk, where the image data begin.
#pragma once

#include <png.h>

#include <cstddef>

// Both read functions call it after each read; it acts on chunk headers.
void NoteRead(png_structp png, const png_byte* bytes, size_t length);
