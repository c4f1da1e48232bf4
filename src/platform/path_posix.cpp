/*
 * Copies a path that starts with a slash; anything else gives null.
 */
#if !defined(__APPLE__) && !defined(_WIN32)
#include <cstring>

#include "platform/path.h"

char* AbsoluteFilePath(const char* native) { return native && native[0] == '/' ? strdup(native) : nullptr; }
#endif
