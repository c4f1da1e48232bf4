// How much of an image its source can hold, counted before any picture is
// made: a 142-byte file may declare 8000 x 8000 pixels.
#pragma once

#include <cstdint>

struct PNGReader;

// Image data bytes the source holds from the first IDAT chunk on (libpng has
// just read its header, as ApplyOptions leaves it): every IDAT chunk that
// follows, each counted for the bytes the source really has. The source is
// left where it was.
uint64_t ImageDataInSource(PNGReader& r);
// The same, counted before libpng reads the source (which then stands at its
// first byte) by walking its chunks to the first IDAT chunk: the fast decode
// path reads the image data while libpng is still in png_read_info.
// ImageDataInSource then gives this count.
void CountImageDataFromStart(PNGReader& r);

// Rows of the image its data can hold at deflate's best ratio: the image's
// height when they can hold all of it, and for an interlaced image, whose
// passes run over all rows, 0 when they cannot.
uint32_t RowsTheDataCanHold(PNGReader& r);
