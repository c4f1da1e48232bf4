// Unicode normalisation form D of a path, through CoreFoundation's
// CFStringNormalize: macOS file systems store names decomposed. The calls
// come as a table, so that the logic runs (and is tested) on any platform.
#pragma once

#include <cstdint>

struct CoreFoundationCalls {
  // CFStringCreateWithBytes(allocator, bytes, length, encoding, external)
  const void* (*createWithBytes)(const void*, const uint8_t*, long, uint32_t, unsigned char);
  // CFStringCreateMutableCopy(allocator, maxLength, string)
  void* (*createMutableCopy)(const void*, long, const void*);
  // CFStringNormalize(mutableString, form)
  void (*normalize)(void*, long);
  // CFStringGetLength(string): UTF-16 units
  long (*getLength)(const void*);
  // CFStringGetCString(string, buffer, size, encoding)
  unsigned char (*getCString)(const void*, char*, long, uint32_t);
  // CFRelease(object)
  void (*release)(const void*);
};

// Form D of an absolute UTF-8 path, allocated with malloc (the caller frees
// it); the path as it is when cf is null or no decomposed copy can be made;
// null for a relative path or one CoreFoundation cannot read as UTF-8.
char* DecomposedPath(const char* utf8, const CoreFoundationCalls* cf);
