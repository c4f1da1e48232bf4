#include "reader/chunk_policy.h"

namespace {

// The ancillary chunks the reader uses: gamma and sRGB for the gamma
// correction, the ICC profile that ReadICCProfile reports, the resolution
// that ReadPicture gives the pictures. Names with a terminating zero, as
// png_set_keep_unknown_chunks takes them.
constexpr png_byte kChunksUsed[] = {
    'g', 'A', 'M', 'A', 0,
    's', 'R', 'G', 'B', 0,
    'i', 'C', 'C', 'P', 0,
    'p', 'H', 'Y', 's', 0,
};

}  // namespace

void ApplyChunkPolicy(png_structp png) {
  // A negative count: every chunk libpng knows except the critical ones,
  // and every chunk it does not know, is discarded unread.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kChunksUsed,
                              sizeof kChunksUsed / 5);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_set_chunk_cache_max(png, kMaxCachedChunks);
}

void KeepChunk(png_structp png, const char* name) {
  png_byte chunk[5] = {png_byte(name[0]), png_byte(name[1]), png_byte(name[2]), png_byte(name[3]), 0};
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, chunk, 1);
}
