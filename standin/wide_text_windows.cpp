/*
 * Converts between UTF-8 and UTF-16 with two Win32 calls each way, one to measure and one to fill
 * a string of that size.
 */
#if defined(_WIN32)
#include "wide_text.h"

#include <windows.h>

namespace standin {

std::wstring WideText(const std::string& utf8) {
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  // A length of -1 makes the count include the closing NUL: "ab" measures 3 and gets 2 units.
  std::wstring wide(units > 1 ? static_cast<size_t>(units - 1) : 0, L'\0');
  if (units > 1) MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &wide[0], units);
  return wide;
}

std::string NarrowText(const std::wstring& wide) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(bytes > 1 ? static_cast<size_t>(bytes - 1) : 0, '\0');
  if (bytes > 1) WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &utf8[0], bytes, nullptr, nullptr);
  return utf8;
}

}  // namespace standin
#endif
