#include "reader/chunks_read.h"

#include <cstring>

#include "png/chunks.h"
#include "png/protected_call.h"
#include "reader/reader.h"

namespace {

constexpr auto kEveryReader = ChunkNames<&ChunkRow::everyReader>();
constexpr auto kReported = ChunkNames<&ChunkRow::reported>();
constexpr auto kUnknownToLibpng = ChunkNames<&ChunkRow::unknownToLibpng>();

constexpr bool UnknownOnesAreReported() {
  for (const ChunkRow& row : kChunkTable) {
    if (row.unknownToLibpng && !row.reported) return false;
  }
  return true;
}
static_assert(UnknownOnesAreReported(), "libpng keeps the chunks it does not know for PNGReaderZUX alone");

}  // namespace

void ApplyChunkPolicy(png_structp png) {
  // A negative count: every chunk libpng knows except the critical ones,
  // and every chunk it does not know, is discarded unread.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kEveryReader.data(), kEveryReader.size() / 5);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_set_chunk_cache_max(png, kMaxCachedChunks);
}

bool KeepReportedChunks(PNGReader& r) {
  png_structp png = static_cast<png_structp>(r.Core.Png);
  r.ReportsMetadata = true;
  return Protected(r.Core, [png] {
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kReported.data(), kReported.size() / 5);
    // Unknown chunks by default go the way of every unknown chunk: unread.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, kUnknownToLibpng.data(),
                                kUnknownToLibpng.size() / 5);
  });
}

bool FailsPastMaxChunkBytes(const char* message) {
  return message && strnlen(message, 4) == 4 &&
         ChunkIs<&ChunkRow::failsPastMaxChunkBytes>(ChunkType(message));
}
