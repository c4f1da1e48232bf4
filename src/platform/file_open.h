// Opening a file by its UTF-8 path, on every system: POSIX systems take the
// bytes as they are, Windows its UTF-16 name (so that names outside the ANSI
// code page open).
#pragma once

#include <cstdio>

// fopen's modes ("rb", "wb"); null when the path is not UTF-8 (Windows) or
// the file cannot be opened.
FILE* OpenUTF8File(const char* path, const char* mode);
