// Storage for what the host keeps for the life of the process: module
// records, their names and method tables, rewritten declarations and the
// older-layout tables. It is the library's own static memory, never freed;
// a host that unloads the library (as the stand-in does between tests)
// takes it along, instead of leaving heap blocks that nothing points at.
#pragma once

#include <cstddef>

constexpr size_t kPermanentCapacity = 64 * 1024;

// Zero-filled, aligned for any record; null when the storage is used up.
void* PermanentAlloc(size_t count, size_t size);
// A NUL-terminated copy, or null.
char* PermanentCopy(const char* text);
