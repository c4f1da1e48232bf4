/*
 * Serves PNG bytes from a stream or from memory, where Read and Next advance one shared position.
 */
#include "reader/png_source.h"

#include <cstring>

bool PngSource::Read(unsigned char* into, size_t size) {
  if (stream_) return fread(into, 1, size, stream_) == size;
  // Subtracting cannot wrap, as position_ + size could; a refused read leaves position_ unmoved.
  if (size > size_ - position_) return false;
  memcpy(into, bytes_ + position_, size);
  position_ += size;
  return true;
}

size_t PngSource::Next(const unsigned char** bytes, unsigned char* buffer, size_t most) {
  if (stream_) {
    *bytes = buffer;
    return fread(buffer, 1, most, stream_);
  }
  size_t left = size_ - position_;
  size_t size = left < most ? left : most;
  *bytes = bytes_ + position_;
  position_ += size;
  return size;
}
