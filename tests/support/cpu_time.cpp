/*
 * Adds user and kernel time into seconds, using process times on Windows and rusage or the process
 * clock elsewhere.
 */
#include "cpu_time.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <time.h>
#endif

namespace pngtest {

#if defined(_WIN32)
double ProcessCpuSeconds(void* process) {
  FILETIME created, ended, kernel, user;
  if (!GetProcessTimes(static_cast<HANDLE>(process), &created, &ended, &kernel, &user)) return 0;
  auto ticks = [](const FILETIME& t) {
    // FILETIME splits a 64-bit count into halves: high 1, low 0 is 4294967296 ticks, about 429.5
    // seconds.
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  return static_cast<double>(ticks(kernel) + ticks(user)) * 1e-7;  // 100 ns ticks
}

double ProcessCpuSeconds() { return ProcessCpuSeconds(GetCurrentProcess()); }
#else
double ProcessCpuSeconds(const rusage& usage) {
  // Microseconds may sum past a second: 1.7 s and 0.6 s give 1 + 1.3.
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

double ProcessCpuSeconds() {
  timespec used{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) * 1e-9;
}
#endif

}  // namespace pngtest
