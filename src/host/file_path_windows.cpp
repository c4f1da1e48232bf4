#if defined(_WIN32)
// Windows names files in UTF-16: the host's UTF-8 path is widened and opened
// with _wfopen, so names outside the ANSI code page work. Only absolute
// paths are taken: a drive ("C:\" or "C:/") or a UNC share ("\\server\").
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "host/file_path_native.h"
#include "host/services.h"
#include "host/utf16.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAbsoluteWindowsPath(const char* path) {
  const bool letter = (path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z');
  if (letter && path[1] == ':' && IsSeparator(path[2])) return true;
  return IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] != '\0' && !IsSeparator(path[2]);
}

}  // namespace

char* FolderItemPath(REALfolderItem file) {
  char* path = NativePathUTF8(file);
  if (path && !IsAbsoluteWindowsPath(path)) {
    free(path);
    return nullptr;
  }
  return path;
}

wchar_t* WindowsFilePath(REALfolderItem file) {
  char* path = FolderItemPath(file);
  if (!path) return nullptr;
  wchar_t* wide = WidenedUTF8(path);
  free(path);
  return wide;
}

FILE* OpenFolderItem(REALfolderItem file, const char* mode) {
  wchar_t* path = WindowsFilePath(file);
  if (!path) return nullptr;
  wchar_t wideMode[8] = {};
  for (size_t i = 0; i + 1 < sizeof wideMode / sizeof wideMode[0] && mode[i]; ++i)
    wideMode[i] = static_cast<wchar_t>(mode[i]);
  FILE* stream = _wfopen(path, wideMode);
  free(path);
  return stream;
}
#endif
