/*
 * Finds the PngSuite data directory, or gives "" unless its png subdirectory exists.
 */
#include "plugin_test.h"

#include <sys/stat.h>

std::string PngSuiteDir() {
  std::string dir = std::string(PNGZUX_TEST_DATA_DIR) + "/pngsuite";
  struct stat info;
  if (stat((dir + "/png").c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return "";
  return dir;
}
