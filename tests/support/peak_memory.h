// The peak memory of this process over a stretch of work: the kernel's
// high-water mark of resident memory, reset when the stretch starts (Linux
// 4.0 and later). Sanitizers allow no allocator hooks, and this counts what
// was touched, as a host would feel it.
#pragma once

#include <cstdint>

namespace pngtest {

class PeakMemory {
 public:
  // Resets the mark; false when the kernel offers no reset.
  bool Start();
  // Bytes the peak rose above resident memory at Start.
  uint64_t Growth() const;

 private:
  uint64_t start_ = 0;
};

}  // namespace pngtest
