// Buffer sizes computed before anything is allocated: every product is
// checked, never wrapped.
#pragma once

#include <cstddef>
#include <cstdint>

// Largest buffer the plugin makes: a host string or memory block cannot
// hold more.
constexpr size_t kMaxBufferSize = 0x7FFFFFFF;

// a * b into out; false when the product does not fit in size_t.
inline bool CheckedMultiply(size_t a, size_t b, size_t* out) {
  if (a != 0 && b > SIZE_MAX / a) return false;
  *out = a * b;
  return true;
}

// a * b, when it fits kMaxBufferSize.
inline bool CheckedBufferSize(size_t a, size_t b, size_t* out) {
  return CheckedMultiply(a, b, out) && *out <= kMaxBufferSize;
}

// Sizes that may only be compared with a bound: an overflow is the largest
// value, never a small wrapped one.
inline uint64_t SaturatingMultiply(uint64_t a, uint64_t b) {
  uint64_t product;
  return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}
inline uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
  uint64_t sum;
  return __builtin_add_overflow(a, b, &sum) ? UINT64_MAX : sum;
}

// count * size when the product lies in 1 to kMaxBufferSize: a buffer that
// must hold something.
inline bool BufferSize(size_t count, size_t size, size_t* out) {
  return count != 0 && size != 0 && CheckedBufferSize(count, size, out);
}

// Out-of-range integers keep their side of the range: libpng then refuses
// them as it refuses any other value it does not know.
inline int ClampToInt(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int>(value);
}
