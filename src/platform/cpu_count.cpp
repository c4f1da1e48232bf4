/*
 * Works out a CPU limit from cgroup text and files, where 0 stands for no limit throughout.
 * CgroupCpuLimit picks the usable lines, LeastOnTheWayUp climbs from each path to its mount, and
 * V2Limit or V1Limit reads the files at each level for CpuQuotaLimit to turn into whole CPUs.
 * Least merges the levels and hierarchies. LimitCpus then applies a limit to a CPU count.
 */
#include "platform/cpu_count.h"

#include <fstream>
#include <sstream>

namespace {

bool ReadFileText(const std::string& path, std::string* text) {
  std::ifstream in(path);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  *text = all.str();
  return true;
}

// Zero means no limit, not the smallest one, so it gives way to the other side: 0 and 4 give 4, 2
// and 4 give 2.
unsigned Least(unsigned a, unsigned b) {
  if (a == 0) return b;
  if (b == 0) return a;
  return a < b ? a : b;
}

// cgroup v2: "max 100000" or "200000 100000".
unsigned V2Limit(const std::string& dir) {
  std::string text;
  if (!ReadFileText(dir + "/cpu.max", &text)) return 0;
  std::istringstream in(text);
  std::string quota;
  int64_t period = 0;
  if (!(in >> quota >> period) || quota == "max") return 0;
  try {
    return CpuQuotaLimit(std::stoll(quota), period);
  } catch (...) {
    return 0;
  }
}

unsigned V1Limit(const std::string& dir) {
  std::string quota, period;
  if (!ReadFileText(dir + "/cpu.cfs_quota_us", &quota) || !ReadFileText(dir + "/cpu.cfs_period_us", &period))
    return 0;
  try {
    return CpuQuotaLimit(std::stoll(quota), std::stoll(period));
  } catch (...) {
    return 0;
  }
}

// Every limit from the cgroup at `path` up to the hierarchy's root.
template <typename Limit>
unsigned LeastOnTheWayUp(const std::string& mount, std::string path, Limit limit) {
  unsigned least = 0;
  for (;;) {
    least = Least(least, limit(mount + path));
    if (path.empty() || path == "/") break;
    size_t slash = path.find_last_of('/');
    // "/a/b" becomes "/a", then the empty string, which reads the mount's own files and ends the
    // loop.
    path = slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
  }
  return least;
}

}  // namespace

unsigned CpuQuotaLimit(int64_t quota, int64_t period) {
  if (quota <= 0 || period <= 0) return 0;
  // 150000 per 100000 gives 249999 / 100000, which is 2.
  int64_t cpus = (quota + period - 1) / period;
  return cpus > 0xFFFF ? 0xFFFF : static_cast<unsigned>(cpus);
}

unsigned LimitCpus(unsigned cpus, unsigned limit) {
  if (cpus == 0) cpus = 1;
  return limit != 0 && limit < cpus ? limit : cpus;
}

// Lines are "ID:CONTROLLERS:PATH": "0::/PATH" for v2, "N:cpu,cpuacct:/PATH"
// for v1, whose hierarchy is mounted under root by its controller names.
unsigned CgroupCpuLimit(const std::string& procCgroup, const std::string& root) {
  std::istringstream lines(procCgroup);
  std::string line;
  unsigned least = 0;
  while (std::getline(lines, line)) {
    size_t first = line.find(':');
    size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    std::string controllers = line.substr(first + 1, second - first - 1);
    std::string path = line.substr(second + 1);
    if (path.empty() || path[0] != '/') continue;
    if (controllers.empty()) {
      least = Least(least, LeastOnTheWayUp(root, path, V2Limit));
      continue;
    }
    std::istringstream names(controllers);
    std::string name;
    bool cpu = false;
    while (std::getline(names, name, ',')) cpu = cpu || name == "cpu";
    if (!cpu) continue;
    // The full controller list is tried as the directory first, then plain "cpu"; the second is
    // read only when the first gives no limit.
    for (const std::string& mount : {root + "/" + controllers, root + "/cpu"}) {
      unsigned limit = LeastOnTheWayUp(mount, path, V1Limit);
      if (limit != 0) {
        least = Least(least, limit);
        break;
      }
    }
  }
  return least;
}
