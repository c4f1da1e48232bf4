#ifndef __APPLE__
// The host names a file by its native path, which on these systems is the
// POSIX path already. Names keep their bytes: unlike macOS, the file system
// here tells a composed name from a decomposed one.
#include <cstdlib>
#include <cstring>

#include "host/entry_points.h"
#include "host/services.h"

char* UnixFilePath(REALfolderItem file) {
  if (!file) return nullptr;
  REALstring native = nullptr;
  if (!REALGetPropValueString(file, "NativePath", &native) || !native) return nullptr;
  char* path = nullptr;
  {
    rbText text(native);
    const char* utf8 = text.GetUTF8();
    // A NUL inside the name would silently open another file.
    const size_t length = strlen(utf8);
    if (utf8[0] == '/' && length == static_cast<size_t>(text.Length())) path = strdup(utf8);
  }
  REALUnlockString(native);
  return path;
}
#endif
