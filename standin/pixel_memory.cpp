#include "pixel_memory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "workers.h"

namespace standin {
namespace detail {

namespace {

// From this size on a picture gets pages of its own, and from the second
// it is filled by threads, each taking at least kThreadBytes. Under
// AddressSanitizer every picture comes from malloc: pages given back may be
// mapped again at the same address for the next large picture, so a
// picture used after its release would go unseen there.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kOwnPages = SIZE_MAX;
#else
constexpr size_t kOwnPages = size_t(1) << 20;
#endif
constexpr size_t kThreaded = size_t(8) << 20;
constexpr size_t kThreadBytes = size_t(2) << 20;
constexpr size_t kAlign = 64;

size_t PageSize() {
  static const size_t page = [] {
    size_t size = 0;
    MapPages(0, &size, false);
    return size;
  }();
  return page;
}

void Fill(uint8_t* pixels, size_t size, const uint8_t* pattern) {
  if (pattern[0] == pattern[1] && pattern[0] == pattern[2] && pattern[0] == pattern[3]) {
    memset(pixels, pattern[0], size);
    return;
  }
  uint32_t word;
  memcpy(&word, pattern, 4);
  for (size_t i = 0; i + 4 <= size; i += 4) memcpy(pixels + i, &word, 4);
}

// A write to every page, which the kernel maps (zero) on that write.
void TouchPages(uint8_t* begin, size_t size) {
  const size_t page = PageSize();
  for (size_t at = 0; at < size; at += page) begin[at] = 0;
}

// work(begin, size) over slices of whole pages, one a thread, the last on
// this one; without threads to be had, all of it here.
template <typename Work>
void InThreads(uint8_t* pages, size_t size, Work work) {
  const size_t slices = WorkerCount(size, kThreadBytes);
  const size_t slice = (size / slices + PageSize() - 1) / PageSize() * PageSize();
  if (slices == 1) return work(pages, size);
  RunOnWorkers(slices, [&](size_t index) {
    const size_t begin = slice * index;
    if (begin < size) work(pages + begin, std::min(slice, size - begin));
  });
}

size_t Span(size_t total) { return (total + PageSize() - 1) / PageSize() * PageSize(); }

// Where the pixels start in their pages: as late as the alignment allows.
size_t Offset(size_t total) { return (Span(total) - total) / kAlign * kAlign; }

}  // namespace

uint8_t* NewPixels(size_t size, const uint8_t* pattern, size_t canary, uint8_t canaryByte, bool wantPages,
                   bool hostThreads) {
  const size_t total = size + canary;
  uint8_t* pixels;
  const bool threaded = hostThreads && total >= kThreaded;
  const bool ownPages = wantPages && total >= kOwnPages;
  if (ownPages) {
    auto* pages = static_cast<uint8_t*>(MapPages(total, nullptr, !threaded));
    if (!pages) return nullptr;
    pixels = pages + Offset(total);
  } else {
    pixels = static_cast<uint8_t*>(malloc(total));
    if (!pixels) return nullptr;
  }
  if (!pattern) {
    // Zero, and mapped on threads by a write to each page: the picture is
    // ready when made, as a host's is (the kernel's work is the same as
    // when its first writes map it; whole runs show no difference).
    if (!ownPages) memset(pixels, 0, size);
    if (threaded) InThreads(pixels, size, TouchPages);
  } else if (threaded) {
    InThreads(pixels, size, [pattern](uint8_t* begin, size_t bytes) { Fill(begin, bytes, pattern); });
  } else {
    Fill(pixels, size, pattern);
  }
  memset(pixels + size, canaryByte, canary);
  return pixels;
}

void SetRowCanaries(uint8_t* pixels, size_t rowBytes, size_t stride, size_t count, size_t canary,
                    uint8_t canaryByte) {
  for (size_t row = 0; row < count; ++row) memset(pixels + stride * row + rowBytes, canaryByte, canary);
}

void FreePixels(uint8_t* pixels, size_t size, size_t canary, bool ownPages, bool hostThreads) {
  if (!pixels) return;
  const size_t total = size + canary;
  if (!ownPages || total < kOwnPages) return free(pixels);
  uint8_t* pages = pixels - Offset(total);
  if (hostThreads && total >= kThreaded) InThreads(pages, Span(total), DiscardPages);
  UnmapPages(pages, Span(total));
}

}  // namespace detail
}  // namespace standin
