// Pixel memory of the host's pictures. Large pictures get pages of their
// own, mapped and filled in one go (one pass over the memory rather than a
// page fault every 4 KiB), with an unmapped page close behind the canary so
// that a write running past it stops there; small ones come from malloc.
#pragma once

#include <cstddef>
#include <cstdint>

namespace standin {
namespace detail {

// size bytes whose 4-byte pixels all hold pattern (the bytes of a pixel in
// memory order), then canary bytes of canaryByte. Null when out of memory.
uint8_t* NewPixels(size_t size, const uint8_t (&pattern)[4], size_t canary, uint8_t canaryByte);
// What NewPixels gave, with the same size and canary.
void FreePixels(uint8_t* pixels, size_t size, size_t canary);

// The memory itself, for the per-platform files: pages for at least size
// bytes, the last of them followed by an inaccessible page (null when that
// fails), and their release.
void* MapPages(size_t size, size_t* pageSize);
void UnmapPages(void* pages, size_t size);

}  // namespace detail
}  // namespace standin
