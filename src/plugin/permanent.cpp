/*
 * Hands out consecutive blocks of one static buffer by moving gUsed forward.
 */
#include "plugin/permanent.h"

#include <cstring>

namespace {
alignas(alignof(std::max_align_t)) unsigned char gStorage[kPermanentCapacity];
size_t gUsed = 0;
}  // namespace

void* PermanentAlloc(size_t count, size_t size) {
  // Dividing keeps count * size from overflowing.
  if (count == 0 || size == 0 || count > kPermanentCapacity / size) return nullptr;
  const size_t align = alignof(std::max_align_t);
  // Rounded up so that the next block starts aligned: at alignment 16, 20 bytes take 32.
  const size_t bytes = (count * size + align - 1) / align * align;
  if (bytes > kPermanentCapacity - gUsed) return nullptr;
  void* block = gStorage + gUsed;
  gUsed += bytes;
  return block;  // static storage starts zero-filled and is never reused
}

char* PermanentCopy(const char* text) {
  const size_t size = strlen(text) + 1;
  char* copy = static_cast<char*>(PermanentAlloc(size, 1));
  if (copy) memcpy(copy, text, size);
  return copy;
}
