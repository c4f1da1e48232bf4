/*
 * Locates the PngSuite data, accepting the directory only if it contains a png subdirectory.
 */
#include "plugin_test.h"

#include <sys/stat.h>

std::string PngSuiteDir() {
  std::string dir = std::string(PNGZUX_SHARED_DIR) + "/testdata/pngsuite";
  struct stat info;
  if (stat((dir + "/png").c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return "";
  return dir;
}
