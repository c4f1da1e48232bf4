#include "platform/atomic_file.h"

#include "platform/atomic_file_flow.h"

// It runs inside the writer's protected call: a failed allocation of a path
// is a failed open, not an exception (the platforms' opens throw nothing
// once the temporary file exists).
FILE* OpenAtomicFile(AtomicFile& file, const char* path) {
  file = AtomicFile{};
  if (!path || !*path) return nullptr;
  try {
    return atomic_file_detail::OpenPlatformFile(file, path);
  } catch (...) {
    file = AtomicFile{};
    return nullptr;
  }
}

bool CommitAtomicFile(AtomicFile& file, FILE* stream) {
  return atomic_file_detail::FinishPlatformFile(file, stream, true);
}

void DiscardAtomicFile(AtomicFile& file, FILE* stream) {
  atomic_file_detail::FinishPlatformFile(file, stream, false);
}
