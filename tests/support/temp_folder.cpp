#include "temp_folder.h"

#if defined(_WIN32)
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

#include <filesystem>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace pngtest {

std::string MakeTempFolder(const std::string& prefix) {
  std::error_code error;
  const fs::path base = fs::temp_directory_path(error);
  if (error) return "";
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The process id keeps parallel test processes apart even where the
    // random device is not random.
    const fs::path folder = base / fs::u8path(prefix + "-" + std::to_string(getpid()) + "-" +
                                              std::to_string(random() % 1000000000));
    if (fs::create_directory(folder, error)) return folder.u8string();
  }
  return "";
}

bool RemoveTree(const std::string& folder) {
  if (folder.empty()) return true;
  std::error_code error;
  const fs::path root = fs::u8path(folder);
  // A test may have made an entry read-only; owner write lets it go.
  for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::end(it);
       it.increment(error))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, error);
  fs::remove_all(root, error);
  return !fs::exists(root, error);
}

}  // namespace pngtest
