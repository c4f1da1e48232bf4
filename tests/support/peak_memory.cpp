/*
 * Measures memory growth through /proc: Start resets the kernel's peak and notes the current
 * resident size, and Growth compares the later peak with it.
 */
#include "peak_memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pngtest {
namespace {

// A "Vm...:  N kB" line of /proc/self/status, in bytes; 0 when absent.
uint64_t StatusBytes(const char* field) {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[256];
  uint64_t bytes = 0;
  const size_t length = std::strlen(field);
  while (std::fgets(line, sizeof line, status))
    if (std::strncmp(line, field, length) == 0) bytes = std::strtoull(line + length, nullptr, 10) * 1024;
  std::fclose(status);
  return bytes;
}

}  // namespace

bool PeakMemory::Start() {
  FILE* refs = std::fopen("/proc/self/clear_refs", "w");
  if (!refs) return false;
  bool reset = std::fputs("5", refs) >= 0;
  // The write is buffered, so a refusal by the kernel may show only at the close.
  if (std::fclose(refs) != 0) reset = false;
  start_ = StatusBytes("VmRSS:");
  return reset && StatusBytes("VmHWM:") != 0;
}

uint64_t PeakMemory::Growth() const {
  uint64_t peak = StatusBytes("VmHWM:");
  // The comparison keeps the unsigned subtraction from wrapping.
  return peak > start_ ? peak - start_ : 0;
}

}  // namespace pngtest
