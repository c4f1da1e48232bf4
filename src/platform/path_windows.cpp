/*
 * Copies a path that has an absolute Windows form and gives null for others.
 */
#if defined(_WIN32)
#include <cstring>

#include "platform/path.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAbsoluteWindowsPath(const char* path) {
  const bool letter = (path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z');
  // Tests stop at the first mismatch, so "C:" ends at its terminating zero.
  if (letter && path[1] == ':' && IsSeparator(path[2])) return true;
  return IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] != '\0' && !IsSeparator(path[2]);
}

}  // namespace

char* AbsoluteFilePath(const char* native) {
  return native && IsAbsoluteWindowsPath(native) ? strdup(native) : nullptr;
}
#endif
