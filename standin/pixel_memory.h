// Pixel memory of the host's pictures. Large pictures get pages of their
// own, with an unmapped page close behind the canary so that a write running
// past it stops there; the kernel maps them in one go, and the largest are
// filled, and given back, by several threads at once (fresh pages cost the
// kernel more than the fill itself, and that work spreads over cores).
// Small pictures come from malloc.
#pragma once

#include <cstddef>
#include <cstdint>

namespace standin {
namespace detail {

// size bytes whose 4-byte pixels all hold pattern (the bytes of a pixel in
// memory order), or all zero without one, then canary bytes of canaryByte.
// Null when out of memory. Without a pattern nothing is written but a byte
// a page, to have the kernel map the (zero) pages. ownPages false: from
// malloc whatever the size. hostThreads false: the calling thread does all
// the work, as a host without threads of its own would.
uint8_t* NewPixels(size_t size, const uint8_t* pattern, size_t canary, uint8_t canaryByte,
                   bool ownPages = true, bool hostThreads = true);
// The canary after each of count rows of rowBytes, stride bytes apart from
// pixels on (NewPixels wrote the last).
void SetRowCanaries(uint8_t* pixels, size_t rowBytes, size_t stride, size_t count, size_t canary,
                    uint8_t canaryByte);
// What NewPixels gave, with the same size, canary, ownPages and hostThreads.
void FreePixels(uint8_t* pixels, size_t size, size_t canary, bool ownPages = true, bool hostThreads = true);

// The memory itself, for the per-platform files: pages for at least size
// bytes, the last of them followed by an inaccessible page (null when that
// fails), mapped at once where the platform can when populate is true, and
// their release.
void* MapPages(size_t size, size_t* pageSize, bool populate);
void UnmapPages(void* pages, size_t size);
// Gives whole pages back to the system, the mapping kept (several threads
// may do so at once); nothing where the platform cannot.
void DiscardPages(void* pages, size_t size);

}  // namespace detail
}  // namespace standin
