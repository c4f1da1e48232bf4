/*
 * Converts between UTF-8 and UTF-16 in two passes: the first call measures, the second fills a
 * buffer of that size. The flags make invalid input fail instead of being replaced.
 */
#if defined(_WIN32)
#include "platform/utf16.h"

#include <windows.h>

#include <cstdlib>

wchar_t* WidenedUTF8(const char* utf8) {
  // A length of -1 counts the terminating zero too, so "ab" measures 3 and the result is
  // terminated.
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
  if (units <= 0) return nullptr;
  wchar_t* wide = static_cast<wchar_t*>(calloc(static_cast<size_t>(units), sizeof(wchar_t)));
  if (wide && MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, wide, units) != units) {
    free(wide);
    wide = nullptr;
  }
  return wide;
}

char* NarrowedUTF16(const wchar_t* wide) {
  const int bytes =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return nullptr;
  char* utf8 = static_cast<char*>(calloc(static_cast<size_t>(bytes), 1));
  if (utf8 &&
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, utf8, bytes, nullptr, nullptr) != bytes) {
    free(utf8);
    utf8 = nullptr;
  }
  return utf8;
}
#endif
