#if defined(_WIN32)
#include <windows.h>

#include <thread>

#include "platform/cpu_count.h"

// The process's affinity mask covers its processor group; a job object's
// CPU rate limit is left to the scheduler.
unsigned UsableCpuCount() {
  DWORD_PTR process = 0, system = 0;
  unsigned cpus = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
    for (DWORD_PTR bits = process; bits; bits &= bits - 1) ++cpus;
  }
  if (cpus == 0) cpus = std::thread::hardware_concurrency();
  return LimitCpus(cpus, 0);
}
#endif
