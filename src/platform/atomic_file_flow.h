// The steps of an atomic save that are the same on every platform: the
// temporary file's name, the copy of its bytes into a destination that
// keeps its place, and emptying the record. Each platform file gives its
// own calls.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/atomic_file.h"

// A temporary file's name: short, so that it fits every file system's limit
// whatever the destination is called, and picked by no other save (the
// process, a count shared by the process's threads and the clock; rand()
// would move the host program's own sequence).
constexpr size_t kTemporaryLeafSize = 48;
inline void TemporaryLeaf(char (&leaf)[kTemporaryLeafSize], unsigned long process, unsigned long clock) {
  static std::atomic<unsigned long> count{0};
  snprintf(leaf, sizeof leaf, ".pngzux-%lx-%lx-%lx.tmp", process & 0xFFFFFFFFul,
           (count.fetch_add(1) + 1) & 0xFFFFFFFFul, clock & 0xFFFFFFFFul);
}

// folder, a separator and a new temporary leaf, malloc'd; null when memory
// runs out.
inline char* TemporaryPath(const char* folder, char separator, unsigned long process, unsigned long clock) {
  char leaf[kTemporaryLeafSize];
  TemporaryLeaf(leaf, process, clock);
  const size_t size = strlen(folder) + 1 + strlen(leaf) + 1;
  char* path = static_cast<char*>(malloc(size));
  if (path) snprintf(path, size, "%s%c%s", folder, separator, leaf);
  return path;
}

// A platform's calls on open files, for the copy.
struct CopyCalls {
  bool (*readAt)(intptr_t file, uint64_t offset, void* bytes, size_t count);  // all count bytes
  bool (*writeAt)(intptr_t file, uint64_t offset, const void* bytes, size_t count);
  bool (*resize)(intptr_t file, uint64_t size);
  bool (*size)(intptr_t file, uint64_t& size);
  bool (*sync)(intptr_t file);
};

namespace atomic_file_detail {

constexpr size_t kCopyBuffer = size_t(1) << 18;

inline bool CopyRange(intptr_t to, intptr_t from, uint64_t begin, uint64_t end, unsigned char* buffer,
                      const CopyCalls& calls) {
  for (uint64_t at = begin; at < end;) {
    const size_t count = static_cast<size_t>(end - at < kCopyBuffer ? end - at : kCopyBuffer);
    if (!calls.readAt(from, at, buffer, count) || !calls.writeAt(to, at, buffer, count)) return false;
    at += count;
  }
  return true;
}

}  // namespace atomic_file_detail

// Overwrites the destination `to` with the `size` bytes of `from`. The part
// past the old end is written first: when the disk has no room for it, the
// file is cut back to its old size and holds its old bytes. The rest
// overwrites space the file already has.
inline bool CopyIntoPlace(intptr_t to, intptr_t from, uint64_t size, const CopyCalls& calls) {
  uint64_t old = 0;
  if (!calls.size(to, old)) return false;
  unsigned char* buffer = static_cast<unsigned char*>(malloc(atomic_file_detail::kCopyBuffer));
  if (!buffer) return false;
  bool copied = true;
  if (size > old && !atomic_file_detail::CopyRange(to, from, old, size, buffer, calls)) {
    calls.resize(to, old);
    copied = false;
  }
  if (copied) copied = atomic_file_detail::CopyRange(to, from, 0, size < old ? size : old, buffer, calls);
  free(buffer);
  if (copied && size < old) copied = calls.resize(to, size);
  return copied && calls.sync(to);
}

// Frees the names; the record is empty afterwards.
inline void EmptyAtomicFile(AtomicFile& file) {
  free(file.target);
  free(file.temporary);
  file = AtomicFile{};
}

// Each platform's own steps (atomic_file_posix.cpp, atomic_file_windows.cpp),
// behind the three calls of atomic_file.h (atomic_file.cpp).
namespace atomic_file_detail {
// Opens path (never null or empty) into the empty record; may throw while
// it allocates, before the temporary file exists.
FILE* OpenPlatformFile(AtomicFile& file, const char* path);
// Closes the stream, puts the temporary file's bytes in place when keep
// and every byte reached it, and empties the record; true when they are.
bool FinishPlatformFile(AtomicFile& file, FILE* stream, bool keep);
}  // namespace atomic_file_detail
