// Which chunks libpng reads for a reader, made from the chunk table
// (png/chunks.h), and the caps on what it may allocate for one chunk.
#pragma once

#include <png.h>

struct PNGReader;

// libpng's own defaults. A reader that takes limits from its caller sets
// its own after ApplyChunkPolicy.
constexpr png_alloc_size_t kMaxChunkBytes = PNG_USER_CHUNK_MALLOC_MAX;
constexpr png_uint_32 kMaxCachedChunks = PNG_USER_CHUNK_CACHE_MAX;

// Every chunk that not every reader uses is skipped unread (its bytes only
// pass the CRC check): a length field that claims 2 GiB costs what the data
// weigh, not a 2 GiB buffer. Called once a read state exists.
void ApplyChunkPolicy(png_structp png);

// A PNGReaderZUX reports text, eXIf, tIME and bKGD: libpng reads them for
// it (the one-call loaders skip them unread).
bool KeepReportedChunks(PNGReader& r);

// libpng's warning names a chunk (its first four letters) that ends the
// reading call when it is longer than MaxChunkBytes.
bool FailsPastMaxChunkBytes(const char* message);
