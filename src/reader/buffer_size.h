// Sizes of decode buffers, checked before anything is allocated.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint64_t kMaxBufferSize = 0x7FFFFFFF;

// count * size into out when the product lies in 1 to kMaxBufferSize.
inline bool BufferSize(uint64_t count, uint64_t size, size_t* out) {
  if (count == 0 || size == 0 || count > kMaxBufferSize / size) return false;
  *out = static_cast<size_t>(count * size);
  return true;
}
