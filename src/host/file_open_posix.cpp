#if !defined(_WIN32)
// POSIX systems open a file by its UTF-8 path.
#include <cstdlib>

#include "host/services.h"

char* FolderItemPath(REALfolderItem file) { return UnixFilePath(file); }

FILE* OpenFolderItem(REALfolderItem file, const char* mode) {
  char* path = UnixFilePath(file);
  if (!path) return nullptr;
  FILE* stream = fopen(path, mode);
  free(path);
  return stream;
}
#endif
