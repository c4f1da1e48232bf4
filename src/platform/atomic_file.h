// A file written to a temporary file first and put in its destination's
// place only once it is complete, so that a failed save leaves the old file
// as it was.
#pragma once

#include <cstdint>
#include <cstdio>

// How the temporary file reaches the destination at the end.
enum AtomicRoute : int32_t {
  kAtomicNone = 0,
  // Not a regular file (a device, a pipe): written as it is.
  kAtomicDirect,
  // A temporary file in the destination's folder takes its place by a
  // rename (or, for a new file, by linking it in).
  kAtomicReplace,
  // The destination is kept and its bytes are overwritten from the
  // temporary file: a file with other names (hard links), one of another
  // owner, or one whose folder takes no new file.
  kAtomicCopy,
};

// Plain C storage: it lives in records that libpng's error path leaves by
// longjmp. All zeros is an empty record.
struct AtomicFile {
  char* target;     // the destination, symbolic links followed
  char* temporary;  // the temporary file's name while it has one, else null
  AtomicRoute route;
  bool existed;                 // the destination was there when the save began
  bool holding;                 // held is open
  intptr_t held;                // the destination, open for writing (platform handle)
  uint32_t owner, group, mode;  // the destination's, when it existed
};

// Opens path for writing through a temporary file that never has more
// permissions than the destination. A file that could not be opened for
// writing (read-only, even for root; a folder) gives null, and nothing is
// made.
FILE* OpenAtomicFile(AtomicFile& file, const char* path);

// Closes the stream; when every byte reached the temporary file, its bytes
// take the destination's place, which keeps its owner, group and mode.
// False otherwise: the temporary file is gone and the destination is as it
// was.
bool CommitAtomicFile(AtomicFile& file, FILE* stream);

// Closes the stream and drops the temporary file; the destination stays as
// it was (one written directly keeps what reached it).
void DiscardAtomicFile(AtomicFile& file, FILE* stream);
