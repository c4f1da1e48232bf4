// Whole-file reads and writes for tests.
#pragma once

#include <string>

namespace pngtest {

// The whole file, or "" when it cannot be read.
std::string ReadFile(const std::string& path);
// Writes bytes to a file; false on failure.
bool WriteFile(const std::string& path, const std::string& bytes);

}  // namespace pngtest
