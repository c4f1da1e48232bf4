// Which chunks libpng keeps while reading, and the caps on what it may
// allocate for one chunk.
#pragma once

#include <png.h>

// libpng's own defaults. A reader that reports more chunks, or takes limits
// from its caller, sets its own after ApplyChunkPolicy.
constexpr png_alloc_size_t kMaxChunkBytes = PNG_USER_CHUNK_MALLOC_MAX;
constexpr png_uint_32 kMaxCachedChunks = PNG_USER_CHUNK_CACHE_MAX;

// Every chunk the reader neither uses nor reports is skipped unread (its
// bytes only pass the CRC check): a length field that claims 2 GiB costs
// what the data weigh, not a 2 GiB buffer. Called once a read state exists.
void ApplyChunkPolicy(png_structp png);

// Lets libpng read one more kind of chunk again (for the readers of
// metadata); name is the four letters of the chunk type.
void KeepChunk(png_structp png, const char* name);
