#if !defined(__linux__) && !defined(_WIN32)
#include <thread>

#include "platform/cpu_count.h"

// macOS has no affinity masks or cgroups: every core is usable.
unsigned UsableCpuCount() { return LimitCpus(std::thread::hardware_concurrency(), 0); }
#endif
