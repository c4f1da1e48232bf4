// UTF-8 and UTF-16 for the stand-in's Windows calls (and the tests' own),
// through Win32's conversion: the stand-in plays the system, so it keeps
// apart from the plugin's converter, which it would otherwise hide a fault
// of. Invalid input becomes U+FFFD, as Windows converts by default.
#pragma once

#if defined(_WIN32)
#include <string>

namespace standin {

std::wstring WideText(const std::string& utf8);
std::string NarrowText(const std::wstring& wide);

}  // namespace standin
#endif
