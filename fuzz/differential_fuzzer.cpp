// The fast decode path against plain libpng: each input, as it is and with
// every chunk's CRC made right (so that damage reaches the image data),
// decodes to the same rows, error and warnings through both, from memory
// on the calling thread and from a stream on a second thread. Any
// difference aborts with what differs.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "differential_decode.h"
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace differential;
  const std::string png(reinterpret_cast<const char*>(data), size);
  const FastSettings ways[] = {{Source::kMemory, 1, 0}, {Source::kStream, 2, 0}};
  for (const std::string& input : {png, WithCrcsFixed(png)}) {
    const Decoded plain = DecodePlain(input);
    for (const FastSettings& way : ways) {
      const std::string difference = Difference(plain, DecodeFast(input, way));
      if (!difference.empty()) {
        std::fprintf(stderr, "differential: %s, threads %u: %s\n", way.From == Source::kMemory ? "memory" : "stream",
                     way.Threads, difference.c_str());
        std::abort();
      }
    }
  }
  // Nothing here calls the host; the look for leaked memory is the point.
  fuzz::Check(data, size);
  return 0;
}
