/*
 * Moves whole files between disk and strings in binary mode, so no byte is translated.
 */
#include "file_util.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace pngtest {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that it runs even after a short write; buffered bytes may fail only
  // there.
  return fclose(f) == 0 && ok;
}

}  // namespace pngtest
