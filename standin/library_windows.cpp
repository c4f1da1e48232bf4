#if defined(_WIN32)
// LoadLibraryW with the path widened from UTF-8, as a Windows host loads a
// plugin DLL.
#include <windows.h>

#include "library.h"
#include "wide_text.h"

namespace standin {

void* OpenLibrary(const std::string& path, std::string& error) {
  HMODULE library = LoadLibraryW(WideText(path).c_str());
  if (!library) error = path + ": LoadLibraryW failed with error " + std::to_string(GetLastError());
  return reinterpret_cast<void*>(library);
}

bool LibraryIsLoaded(const std::string& path) { return GetModuleHandleW(WideText(path).c_str()) != nullptr; }

void* LibrarySymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

}  // namespace standin
#endif
