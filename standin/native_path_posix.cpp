/*
 * Puts the working folder before a relative path by plain joining, leaving "." and ".." parts in
 * place.
 */
#if !defined(_WIN32)
#include <unistd.h>

#include <climits>

#include "native_path.h"

namespace standin {

std::string NativeAbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[PATH_MAX];
  // If getcwd fails, path comes back unchanged.
  return getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + path : path;
}

}  // namespace standin
#endif
