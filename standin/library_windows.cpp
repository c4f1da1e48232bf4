/*
 * Each function wraps one Win32 module call, converting paths to UTF-16 first; the HMODULE travels
 * as a void* and is cast back for symbol look-up and unloading.
 */
#if defined(_WIN32)
// LoadLibraryW with the path widened from UTF-8, as a Windows host loads a
// plugin DLL.
#include <windows.h>

#include <vector>

#include "library.h"

namespace standin {

namespace {

std::wstring Widened(const std::string& utf8) {
  // A length of -1 counts the terminator too, so "a.dll" gives 6 units, and the wstring built from
  // the buffer stops at that terminator.
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  if (units <= 0) return std::wstring();
  std::vector<wchar_t> wide(static_cast<size_t>(units));
  MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(), units);
  return std::wstring(wide.data());
}

}  // namespace

void* OpenLibrary(const std::string& path, std::string& error) {
  HMODULE library = LoadLibraryW(Widened(path).c_str());
  if (!library) error = path + ": LoadLibraryW failed with error " + std::to_string(GetLastError());
  return reinterpret_cast<void*>(library);
}

bool LibraryIsLoaded(const std::string& path) {
  // GetModuleHandleW adds no reference, so there is nothing to free here.
  return GetModuleHandleW(Widened(path).c_str()) != nullptr;
}

void* LibrarySymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

}  // namespace standin
#endif
