/*
 * Hands path and mode straight to fopen; a null path gives null.
 */
#if !defined(_WIN32)
#include "platform/file_open.h"

FILE* OpenUTF8File(const char* path, const char* mode) { return path ? fopen(path, mode) : nullptr; }
#endif
