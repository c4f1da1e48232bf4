// Eight host threads saving at once against the same eight saves one after
// another, on the stand-in host: the total wall time of each, and the most
// threads the process had alive while the eight ran (sampled from
// /proc/self/status; the sampling thread itself left out), and of those
// the plugin's workers: less the threads alive before (the main thread and
// the stand-in host's own pool) and the eight saving threads. With one budget
// of worker threads the eight share the cores rather than each starting a
// thread per core. --host-threads=off: a host without threads of its own
// (the stand-in otherwise keeps a pool for filling large pictures).
//   pngzux_concurrent_saves [--size=4096] [--saves=8] [--repetitions=3] [--host-threads=off]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "images.h"
#include "platform/cpu_count.h"
#include "plugin.h"

namespace {

int ThreadsAlive() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  int threads = -1;
  while (std::fgets(line, sizeof line, status))
    if (std::strncmp(line, "Threads:", 8) == 0) threads = std::atoi(line + 8);
  std::fclose(status);
  return threads;
}

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t size = 4096;
  int saves = 8, repetitions = 3;
  standin::HostOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--size=", 0) == 0) {
      size = uint32_t(std::strtoul(arg.c_str() + 7, nullptr, 10));
    } else if (arg.rfind("--saves=", 0) == 0) {
      saves = std::atoi(arg.c_str() + 8);
    } else if (arg.rfind("--repetitions=", 0) == 0) {
      repetitions = std::atoi(arg.c_str() + 14);
    } else if (arg == "--host-threads=off") {
      options.hostThreads = false;
    } else {
      std::fprintf(stderr, "unknown option %s\n", arg.c_str());
      return 2;
    }
  }
  bench::Plugin plugin(options);
  standin::Host& host = plugin.host();
  std::vector<REALpicture> pictures;
  for (int i = 0; i < saves; ++i) {
    bench::Photo photo = bench::MakePhoto(size, size, uint32_t(i + 1));
    pictures.push_back(plugin.NewPicture(size, size, photo.rgb.data()));
  }
  auto save = [&](int i) {
    REALstring png = plugin.PictureToString(pictures[size_t(i)], nullptr, false);
    if (!png) {
      std::fprintf(stderr, "save %d failed\n", i);
      std::exit(1);
    }
    host.Release(png);
  };

  std::vector<double> oneByOne, atOnce;
  int mostThreads = 0, before = 0;
  for (int r = 0; r < repetitions; ++r) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < saves; ++i) save(i);
    oneByOne.push_back(Since(start));
    before = std::max(before, ThreadsAlive());

    std::atomic<bool> running{true};
    std::thread sampler([&] {
      while (running.load()) {
        mostThreads = std::max(mostThreads, ThreadsAlive() - 1);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
    });
    start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int i = 0; i < saves; ++i) threads.emplace_back(save, i);
    for (std::thread& t : threads) t.join();
    atOnce.push_back(Since(start));
    running.store(false);
    sampler.join();
  }
  for (REALpicture picture : pictures) host.Release(picture);
  std::sort(oneByOne.begin(), oneByOne.end());
  std::sort(atOnce.begin(), atOnce.end());
  const double one = oneByOne[oneByOne.size() / 2], all = atOnce[atOnce.size() / 2];
  std::printf(
      "| %u² RGB saves | the host's pool | cores | one after another s | at once s | at once / one after "
      "another | "
      "most threads alive | the host's own before | the plugin's workers at most | cores + %d |\n",
      size, saves);
  std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
  const unsigned cores = UsableCpuCount();
  std::printf("| %d | %s | %u | %.2f | %.2f | %.2f | %d | %d | %d | %u |\n", saves,
              options.hostThreads ? "kept" : "none", cores, one, all, all / one, mostThreads, before,
              mostThreads - before - saves, cores + unsigned(saves));
  for (const std::string& problem : plugin.Finish()) std::fprintf(stderr, "host: %s\n", problem.c_str());
  return 0;
}
