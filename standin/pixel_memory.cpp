#include "pixel_memory.h"

#include <cstdlib>
#include <cstring>

namespace standin {
namespace detail {

namespace {

// From this size on a picture gets pages of its own.
constexpr size_t kOwnPages = size_t(1) << 20;
constexpr size_t kAlign = 64;

size_t PageSize() {
  static size_t page = 0;
  if (!page) MapPages(0, &page);
  return page;
}

size_t Span(size_t total) { return (total + PageSize() - 1) / PageSize() * PageSize(); }

// Where the pixels start in their pages: as late as the alignment allows.
size_t Offset(size_t total) { return (Span(total) - total) / kAlign * kAlign; }

}  // namespace

uint8_t* NewPixels(size_t size, const uint8_t (&pattern)[4], size_t canary, uint8_t canaryByte) {
  const size_t total = size + canary;
  uint8_t* pixels;
  if (total >= kOwnPages) {
    auto* pages = static_cast<uint8_t*>(MapPages(total, nullptr));
    if (!pages) return nullptr;
    pixels = pages + Offset(total);
  } else {
    pixels = static_cast<uint8_t*>(malloc(total));
    if (!pixels) return nullptr;
  }
  if (pattern[0] == pattern[1] && pattern[0] == pattern[2] && pattern[0] == pattern[3]) {
    memset(pixels, pattern[0], size);
  } else {
    uint32_t word;
    memcpy(&word, pattern, 4);
    for (size_t i = 0; i + 4 <= size; i += 4) memcpy(pixels + i, &word, 4);
  }
  memset(pixels + size, canaryByte, canary);
  return pixels;
}

void FreePixels(uint8_t* pixels, size_t size, size_t canary) {
  if (!pixels) return;
  const size_t total = size + canary;
  if (total >= kOwnPages)
    UnmapPages(pixels - Offset(total), Span(total));
  else
    free(pixels);
}

}  // namespace detail
}  // namespace standin
