/*
 * Opens a file by its UTF-8 path, through wide strings on Windows; null means failure.
 */
#include "utf8_files.h"

#if defined(_WIN32)
#include <cstdlib>
#include <cwchar>

#include "host/utf16.h"

FILE* OpenUtf8File(const std::string& path, const char* mode) {
  wchar_t* widePath = WidenedUTF8(path.c_str());
  wchar_t* wideMode = WidenedUTF8(mode);
  FILE* file = widePath && wideMode ? _wfopen(widePath, wideMode) : nullptr;
  // free accepts null, so one failed conversion still releases the other.
  free(widePath);
  free(wideMode);
  return file;
}
#else
FILE* OpenUtf8File(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }
#endif
