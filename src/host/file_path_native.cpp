// The FolderItem's "NativePath", which every current host answers on every
// platform, as UTF-8 bytes.
#include <cstdlib>
#include <cstring>

#include "host/entry_points.h"
#include "host/file_path_native.h"
#include "host/services.h"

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
