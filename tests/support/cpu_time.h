// Processor time, for tests that bound the work a call does: unlike the
// clock on the wall, it does not grow when other programs keep the
// machine busy.
#pragma once

#if !defined(_WIN32)
#include <sys/resource.h>
#endif

namespace pngtest {

// Seconds of processor time this process has used so far, on all its
// threads.
double ProcessCpuSeconds();

#if defined(_WIN32)
// The same for the process behind a process handle.
double ProcessCpuSeconds(void* process);
#else
// The same for what wait4 reported of a child.
double ProcessCpuSeconds(const rusage& usage);
#endif

}  // namespace pngtest
