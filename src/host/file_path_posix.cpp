#if !defined(__APPLE__) && !defined(_WIN32)
// The host names a file by its native path, which on these systems is the
// POSIX path already. Names keep their bytes: unlike macOS, the file system
// here tells a composed name from a decomposed one.
#include <cstdlib>

#include "host/file_path_native.h"
#include "host/services.h"

char* UnixFilePath(REALfolderItem file) {
  char* path = NativePathUTF8(file);
  if (path && path[0] != '/') {
    free(path);
    return nullptr;
  }
  return path;
}
#endif
