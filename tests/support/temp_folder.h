// Fresh temporary folders for tests, the same on every platform: under the
// system's temporary folder (a drive path on Windows), as UTF-8.
#pragma once

#include <string>

namespace pngtest {

// A new, empty folder whose name starts with prefix; "" when none can be made.
std::string MakeTempFolder(const std::string& prefix);
// Removes the folder and everything in it, read-only entries included.
// False when something stayed.
bool RemoveTree(const std::string& folder);

}  // namespace pngtest
