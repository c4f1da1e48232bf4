// A host file by the path it gives: its "NativePath", which every current
// host answers on every platform, checked by this system's rule
// (platform/path.h) and opened by its UTF-8 name.
#include <cstdlib>
#include <cstring>

#include "host/entry_points.h"
#include "host/services.h"
#include "platform/file_open.h"
#include "platform/path.h"
#include "platform/utf16.h"

namespace {

// "NativePath" as UTF-8, allocated with malloc. Null when the host gives
// none, or an empty one, or one with a NUL inside.
char* NativePathUTF8(REALfolderItem file) {
  if (!file) return nullptr;
  REALstring native = nullptr;
  if (!REALGetPropValueString(file, "NativePath", &native) || !native) return nullptr;
  char* path = nullptr;
  {
    rbText text(native);
    const char* utf8 = text.GetUTF8();
    // A NUL inside the name would silently open another file.
    const size_t length = strlen(utf8);
    if (length > 0 && length == static_cast<size_t>(text.Length())) path = strdup(utf8);
  }
  REALUnlockString(native);
  return path;
}

}  // namespace

char* FolderItemPath(REALfolderItem file) {
  char* native = NativePathUTF8(file);
  char* path = AbsoluteFilePath(native);
  free(native);
  return path;
}

#if defined(_WIN32)
wchar_t* WindowsFilePath(REALfolderItem file) {
  char* path = FolderItemPath(file);
  if (!path) return nullptr;
  wchar_t* wide = WidenedUTF8(path);
  free(path);
  return wide;
}
#else
char* UnixFilePath(REALfolderItem file) { return FolderItemPath(file); }
#endif

FILE* OpenFolderItem(REALfolderItem file, const char* mode) {
  char* path = FolderItemPath(file);
  FILE* stream = OpenUTF8File(path, mode);
  free(path);
  return stream;
}
