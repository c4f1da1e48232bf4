/*
 * Converts the path to UTF-16, has GetFullPathNameW resolve it, and converts the result back to
 * UTF-8. A path that is empty or that GetFullPathNameW turns down comes back as given.
 */
#if defined(_WIN32)
#include <windows.h>

#include <vector>

#include "native_path.h"

namespace standin {

namespace {

std::wstring Wide(const std::string& utf8) {
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  // One unit is the terminator alone, so empty input and a failed conversion both give an empty
  // string.
  if (units <= 1) return std::wstring();
  std::vector<wchar_t> wide(static_cast<size_t>(units));
  MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(), units);
  return std::wstring(wide.data());
}

std::string Narrow(const std::wstring& wide) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return std::string();
  std::vector<char> utf8(static_cast<size_t>(bytes));
  WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, utf8.data(), bytes, nullptr, nullptr);
  return std::string(utf8.data());
}

}  // namespace

std::string NativeAbsolutePath(const std::string& path) {
  const std::wstring wide = Wide(path);
  if (wide.empty()) return path;
  // With no buffer the count includes the terminator: C:\a needs 5 units.
  const DWORD units = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (units == 0) return path;
  std::vector<wchar_t> full(units);
  if (GetFullPathNameW(wide.c_str(), units, full.data(), nullptr) == 0) return path;
  return Narrow(full.data());
}

}  // namespace standin
#endif
