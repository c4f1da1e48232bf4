#if defined(__linux__)
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/cpu_count.h"

namespace {

// How long a cgroup's limit is taken as read: reading it costs tens of
// microseconds, an affinity mask one system call.
constexpr int64_t kLimitMilliseconds = 1000;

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

std::string ProcSelfCgroup() {
  std::string text;
  int fd = open("/proc/self/cgroup", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(fd);
  return text;
}

// The limit with the time it was read, in one word: (limit + 1) << 40 | ms.
unsigned CgroupLimit() {
  static std::atomic<uint64_t> kept{0};
  const uint64_t mask = (uint64_t{1} << 40) - 1;
  const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  const uint64_t was = kept.load(std::memory_order_relaxed);
  if (was != 0 && now - static_cast<int64_t>(was & mask) < kLimitMilliseconds) {
    return static_cast<unsigned>((was >> 40) - 1);
  }
  const unsigned limit = CgroupCpuLimit(ProcSelfCgroup(), "/sys/fs/cgroup");
  kept.store((uint64_t{limit} + 1) << 40 | (static_cast<uint64_t>(now) & mask), std::memory_order_relaxed);
  return limit;
}

}  // namespace

unsigned UsableCpuCount() { return LimitCpus(AffinityCpus(), CgroupLimit()); }
#endif
