#if defined(_WIN32)
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "entry.h"
#include "platform/utf16.h"

// Windows hands a narrow main its arguments in the ANSI code page, where
// most names outside it become '?': the tool takes them as UTF-16 and
// converts them.
int wmain(int argc, wchar_t** argv) {
  std::vector<char*> utf8(static_cast<size_t>(argc) + 1, nullptr);
  for (int i = 0; i < argc; ++i) {
    utf8[static_cast<size_t>(i)] = NarrowedUTF16(argv[i]);
    if (!utf8[static_cast<size_t>(i)]) {
      std::fprintf(stderr, "pngzux: argument %d is not valid UTF-16\n", i);
      for (char* arg : utf8) free(arg);
      return 2;
    }
  }
  const int status = RunTool(argc, utf8.data());
  for (char* arg : utf8) free(arg);
  return status;
}
#endif
