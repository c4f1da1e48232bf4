// The path a host gives as a FolderItem's "NativePath": absolute, in the
// platform's own form. One small file per platform.
#pragma once

#include <string>

namespace standin {

// path made absolute against the working folder: POSIX "/..." paths; on
// Windows a drive or UNC path with backslashes, as GetFullPathNameW gives it.
std::string NativeAbsolutePath(const std::string& path);

}  // namespace standin
