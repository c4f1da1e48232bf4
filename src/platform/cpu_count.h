// How many processors this process may run on at once: the CPUs its
// affinity allows, less where a cgroup's CPU quota allows fewer (a
// container limited to 2 CPUs on a 16-core machine). The automatic thread
// counts of the writer and the reader follow it. At least 1. The affinity
// is asked each time (it can change); a cgroup's limit is read again once a
// second at most (Linux), through one atomic word.
#pragma once

#include <cstdint>
#include <string>

unsigned UsableCpuCount();

// The parts, for the platform files and their tests.
// CPUs that a quota of `quota` per `period` microseconds gives, rounded up
// (a quota of 1.5 CPUs keeps 2 busy in part); 0 when it sets no limit.
unsigned CpuQuotaLimit(int64_t quota, int64_t period);
// The CPU limit of the cgroup a process is in, from its /proc/PID/cgroup
// text and the cgroup file system mounted at `root` (/sys/fs/cgroup): the
// least of every limit on the way to the root of the hierarchy, cgroup v2's
// cpu.max or v1's cpu.cfs_quota_us and cpu.cfs_period_us. 0 when none.
unsigned CgroupCpuLimit(const std::string& procCgroup, const std::string& root);
// The smaller of the two, where the limit is set (0 is none).
unsigned LimitCpus(unsigned cpus, unsigned limit);
