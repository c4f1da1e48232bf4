/*
 * Widens both path and mode for _wfopen, and frees the two copies whether or not the file opens.
 */
#if defined(_WIN32)
#include <cstdlib>
#include <cwchar>

#include "platform/file_open.h"
#include "platform/utf16.h"

FILE* OpenUTF8File(const char* path, const char* mode) {
  if (!path) return nullptr;
  wchar_t* widePath = WidenedUTF8(path);
  wchar_t* wideMode = WidenedUTF8(mode);
  FILE* file = widePath && wideMode ? _wfopen(widePath, wideMode) : nullptr;
  free(widePath);
  free(wideMode);
  return file;
}
#endif
