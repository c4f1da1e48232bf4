// A file written beside its destination and put in its place only once it
// is complete, so that a failed save leaves the old file as it was.
#pragma once

#include <cstdio>

// Plain C storage: it lives in records that libpng's error path leaves by
// longjmp.
struct AtomicFile {
  char* target;     // the file replaced, symbolic links followed
  char* temporary;  // the file written, in target's folder; null when
                    // target itself is written
};

// Opens path for writing through a temporary file in the same folder; the
// new file gets the permission bits of the file it replaces (or those a new
// file gets). A path that exists and is not a regular file (a device, a
// pipe) cannot be replaced and is written directly, as is a file whose
// folder takes no new file. A file that could not be opened for writing
// (read-only, a folder) gives null, and nothing is made.
FILE* OpenAtomicFile(AtomicFile& file, const char* path);

// Closes the stream; when every byte reached the file, the temporary file
// replaces the target. False otherwise: the temporary file is removed and
// the target is as it was.
bool CommitAtomicFile(AtomicFile& file, FILE* stream);

// Closes the stream and removes the temporary file; the target stays as it
// was (a target written directly keeps what reached it).
void DiscardAtomicFile(AtomicFile& file, FILE* stream);
