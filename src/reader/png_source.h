// The bytes of a PNG as the fast decode path reads them: a buffer in memory
// (a host string's contents, read in place) or a C stream read as it goes.
// One reader at a time: the calling thread before and after the image
// data, the inflating thread during them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class PngSource {
 public:
  PngSource(const unsigned char* bytes, size_t size) : bytes_(bytes), size_(size) {}
  explicit PngSource(FILE* stream) : stream_(stream) {}

  // Exactly `size` bytes into `into`; false when the source ends first.
  bool Read(unsigned char* into, size_t size);
  // Up to `most` bytes (at least one) in place when the source is in memory,
  // else read into `buffer` (of `most` bytes); 0 when the source has ended.
  size_t Next(const unsigned char** bytes, unsigned char* buffer, size_t most);
  bool InMemory() const { return bytes_ != nullptr; }

 private:
  const unsigned char* bytes_ = nullptr;
  size_t size_ = 0;
  size_t position_ = 0;
  FILE* stream_ = nullptr;
};
