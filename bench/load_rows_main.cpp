// The writer's picture loader alone: SetRGBPicture of a photo-like picture
// with a mask (RGBA rows) and without (RGB rows), on 1, 2, 4 and 8 threads
// and the automatic count, wall time. Each writer is made and released
// outside the timing, so only the loader (locking, allocating, converting)
// is timed.
//
//   pngzux_load_rows [--width=3000] [--height=2000] [--plugin=PATH] [benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "images.h"
#include "plugin.h"
#include "pngzux/declarations.h"

namespace {

using namespace pngzux::writer;

struct Flags {
  uint32_t width = 3000, height = 2000;
  std::string plugin;
};

// Takes this program's own flags out of argv and moves the others down, so benchmark::Initialize
// gets only what is left. Slot 0 keeps the program name. With "prog --width=64
// --benchmark_filter=x", *argc goes from 3 to 2 and argv[1] becomes the filter.
Flags ParseFlags(int* argc, char** argv) {
  Flags f;
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--width=", 0) == 0) {
      f.width = uint32_t(std::stoul(a.substr(8)));
    } else if (a.rfind("--height=", 0) == 0) {
      f.height = uint32_t(std::stoul(a.substr(9)));
    } else if (a.rfind("--plugin=", 0) == 0) {
      f.plugin = a.substr(9);
    } else {
      argv[kept++] = argv[i];
    }
  }
  *argc = kept;
  return f;
}

// The picture and mask are borrowed from main and shared by every run. The writer is new in each
// iteration, so nothing it stored in one load can shorten the next.
void Load(benchmark::State& state, standin::Host* host, REALpicture picture, REALpicture mask, int threads) {
  for (auto _ : state) {
    state.PauseTiming();
    REALobject w = host->NewObject(kClass);
    host->Set(w, kThreads, RBInteger(threads));
    state.ResumeTiming();
    bool ok = host->Call<bool>(w, kSetRGBPicture, picture, mask);
    // The clock stops before the release, and the release comes before the test of ok, so a failed
    // load gives its writer back too.
    state.PauseTiming();
    host->Release(w);
    if (!ok) state.SkipWithError("SetRGBPicture failed");
    state.ResumeTiming();
  }
}

}  // namespace

int main(int argc, char** argv) {
  Flags flags = ParseFlags(&argc, argv);
  benchmark::Initialize(&argc, argv);
  bench::Plugin plugin(standin::HostKind::Desktop, flags.plugin);
  standin::Host& host = plugin.host();
  bench::Photo photo = bench::MakePhoto(flags.width, flags.height);
  REALpicture picture = plugin.NewPicture(flags.width, flags.height, photo.rgb.data());
  REALpicture mask = plugin.NewMask(flags.width, flags.height, photo.alpha.data());
  const std::string size = std::to_string(flags.width) + "x" + std::to_string(flags.height);
  // 0 stands for the automatic count and is named "auto", as in
  // "SetRGBPicture/3000x2000/mask/threads:auto".
  for (int threads : {1, 2, 4, 8, 0}) {
    const std::string count = threads ? std::to_string(threads) : "auto";
    // Registering only queues the run. Real time is used because the CPU time of the calling
    // thread would miss work done on other threads.
    benchmark::RegisterBenchmark(("SetRGBPicture/" + size + "/mask/threads:" + count).c_str(), Load, &host,
                                 picture, mask, threads)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("SetRGBPicture/" + size + "/nomask/threads:" + count).c_str(), Load, &host,
                                 picture, REALpicture(nullptr), threads)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The queued runs use these handles, so they must live until RunSpecifiedBenchmarks returns, and
  // go before Finish, which reports leaks.
  host.Release(picture);
  host.Release(mask);
  for (const std::string& problem : plugin.Finish()) fprintf(stderr, "host: %s\n", problem.c_str());
  return 0;
}
