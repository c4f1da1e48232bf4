/*
 * Expands a path with GetFullPathNameW, and hands it back unchanged when a step fails.
 */
#if defined(_WIN32)
#include <windows.h>

#include <vector>

#include "native_path.h"
#include "wide_text.h"

namespace standin {

std::string NativeAbsolutePath(const std::string& path) {
  const std::wstring wide = WideText(path);
  if (wide.empty()) return path;
  // With size 0 the answer counts the closing null, so the buffer fits.
  const DWORD units = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (units == 0) return path;
  std::vector<wchar_t> full(units);
  if (GetFullPathNameW(wide.c_str(), units, full.data(), nullptr) == 0) return path;
  return NarrowText(full.data());
}

}  // namespace standin
#endif
