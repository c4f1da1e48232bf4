// The steps of an atomic save that are the same on every platform: holding
// the names, and closing the stream then putting the temporary file in the
// target's place or removing it. Each platform file gives its own calls.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "writer/atomic_file.h"

struct AtomicFileCalls {
  bool (*sync)(FILE* stream);  // the bytes on the disk before the rename
  bool (*replace)(const char* temporary, const char* target);
  void (*remove)(const char* temporary);
};

// Closes the stream; when keep and every byte reached the file, the
// temporary file replaces the target, otherwise it is removed. The record is
// emptied either way.
inline bool FinishAtomicFile(AtomicFile& file, FILE* stream, bool keep, const AtomicFileCalls& calls) {
  bool written = keep && stream != nullptr;
  if (stream) {
    if (written) written = ferror(stream) == 0 && fflush(stream) == 0;
    // A device or pipe written directly cannot be synced, which is no
    // failure.
    if (written && file.temporary) written = calls.sync(stream);
    if (fclose(stream) != 0) written = false;
  }
  if (file.temporary) {
    if (written) written = calls.replace(file.temporary, file.target);
    if (!written) calls.remove(file.temporary);
  }
  free(file.target);
  free(file.temporary);
  file = AtomicFile{};
  return written;
}

// Takes the (malloc'd) names into the record; when either is missing the
// save is given up and null returned.
inline FILE* HoldAtomicFile(AtomicFile& file, FILE* stream, char* target, char* temporary,
                            const AtomicFileCalls& calls) {
  file.target = target;
  file.temporary = temporary;
  if (!target || !temporary) {
    FinishAtomicFile(file, stream, false, calls);
    return nullptr;
  }
  return stream;
}

// OpenAtomicFile around a platform's open(file, path). It runs inside the
// writer's protected call: a failed allocation of a path is a failed open,
// not an exception (the platforms' opens throw nothing once the temporary
// file exists).
template <typename Open>
FILE* OpenAtomicFileWith(AtomicFile& file, const char* path, Open open) {
  file = AtomicFile{};
  if (!path || !*path) return nullptr;
  try {
    return open(file, path);
  } catch (...) {
    file = AtomicFile{};
    return nullptr;
  }
}
