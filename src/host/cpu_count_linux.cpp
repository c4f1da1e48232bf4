#if defined(__linux__)
#include <sched.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "host/cpu_count.h"

namespace {

// The CPUs of the affinity mask; a machine with more CPUs than the first
// mask holds needs a larger one.
unsigned AffinityCpus() {
  for (int cpus = 1024; cpus <= 65536; cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (!set) break;
    size_t size = CPU_ALLOC_SIZE(cpus);
    CPU_ZERO_S(size, set);
    int result = sched_getaffinity(0, size, set);
    unsigned count = result == 0 ? static_cast<unsigned>(CPU_COUNT_S(size, set)) : 0;
    CPU_FREE(set);
    if (result == 0) return count;
  }
  return std::thread::hardware_concurrency();
}

}  // namespace

unsigned UsableCpuCount() {
  std::ifstream in("/proc/self/cgroup");
  std::ostringstream text;
  if (in) text << in.rdbuf();
  return LimitCpus(AffinityCpus(), CgroupCpuLimit(text.str(), "/sys/fs/cgroup"));
}
#endif
