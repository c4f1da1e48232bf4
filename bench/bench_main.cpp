// pngzux_bench: every comparison in one process on the same data. Timing
// through Google Benchmark (median over the repetitions), or with
// --instructions=PREFIX under callgrind, the instructions of one call of
// each case. Both end with the tables of ratios.
//
//   pngzux_bench [--size=2048] [--host=desktop|console] [--table-time=cpu|real (the first tables)]
//                [--cases=PART,PART...] [--plugin=PATH] [benchmark flags]
//   valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file=PREFIX
//       pngzux_bench --instructions=PREFIX
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
// Without valgrind's header this stays undefined, RunInstructions is left out of the build, and
// main answers --instructions with a message and status 2.
#define PNGZUX_HAVE_CALLGRIND 1
#endif

#include "cases.h"

namespace {

struct Flags {
  uint32_t size = 2048;
  standin::HostKind host = standin::HostKind::Desktop;
  bool realTime = false;
  std::vector<std::string> cases;  // only cases whose name contains one of these
  std::string instructions;        // callgrind output prefix
  std::string plugin;              // another build of the plugin
};

// Takes our flags out of argv and leaves Google Benchmark's.
Flags ParseFlags(int* argc, char** argv) {
  Flags f;
  // argv[0] stays in place. Arguments not taken below are moved down to index kept, so after the
  // loop argv[1] up to *argc - 1 holds what is left for Google Benchmark, in the old order.
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    std::string a = argv[i];
    auto value = [&a](const char* name) { return a.substr(std::strlen(name)); };
    if (a.rfind("--size=", 0) == 0) {
      f.size = uint32_t(std::stoul(value("--size=")));
    } else if (a == "--host=console") {
      f.host = standin::HostKind::Console;
    } else if (a == "--host=desktop") {
      f.host = standin::HostKind::Desktop;
    } else if (a == "--table-time=real") {
      f.realTime = true;
    } else if (a == "--table-time=cpu") {
      f.realTime = false;
    } else if (a.rfind("--cases=", 0) == 0) {
      std::string list = value("--cases=");
      // Splits at the commas and skips empty parts: "rgb,,open" gives "rgb" and "open". At the
      // last part end becomes list.size(), so the next at is past the end and the loop stops.
      for (size_t at = 0, end; at <= list.size(); at = end + 1) {
        end = list.find(',', at);
        if (end == std::string::npos) end = list.size();
        if (end > at) f.cases.push_back(list.substr(at, end - at));
      }
    } else if (a.rfind("--plugin=", 0) == 0) {
      f.plugin = value("--plugin=");
    } else if (a.rfind("--instructions=", 0) == 0) {
      f.instructions = value("--instructions=");
    } else {
      argv[kept++] = argv[i];
    }
  }
  *argc = kept;
  // MakeCases and RatioTables start their CgBI images at 512 and double up to size, so a smaller
  // size would leave that group empty.
  if (f.size < 512) throw std::runtime_error("--size must be at least 512");
  return f;
}

// An empty list selects everything. Otherwise a case is run when at least one part occurs anywhere
// in its name: "encode/rgb" also picks encode/rgba/stb.
bool Selected(const Flags& flags, const std::string& name) {
  if (flags.cases.empty()) return true;
  for (const std::string& part : flags.cases)
    if (name.find(part) != std::string::npos) return true;
  return false;
}

// Takes a copy because it sorts. The list must not be empty. For 4, 1, 3, 2 the middle pair is 2
// and 3 and the result 2.5; for 3, 1, 2 it is 2.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The console report as usual, and every repetition's wall time and CPU
// time (of every thread of the process: the writer and the reader have
// threads of their own) kept for the medians of the tables.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      wall_[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
      cpu_[run.run_name.function_name].push_back(run.GetAdjustedCPUTime());
    }
  }
  std::vector<std::pair<std::string, double>> Medians(bool realTime) const {
    std::vector<std::pair<std::string, double>> out;
    for (const auto& [name, times] : realTime ? wall_ : cpu_) out.emplace_back(name, Median(times));
    return out;
  }
  size_t Repetitions() const { return wall_.empty() ? 0 : wall_.begin()->second.size(); }

 private:
  std::map<std::string, std::vector<double>> wall_, cpu_;
};

const char* HostName(standin::HostKind kind) {
  if (kind != standin::HostKind::Desktop) return "console (libgd images, B G R A, one allocation a row)";
  switch (standin::kPlatformDesktopPictures) {
    case standin::DesktopPictures::Cairo: return "desktop (cairo image surfaces, B G R A)";
    case standin::DesktopPictures::Direct2D: return "desktop (Direct2D buffers, premultiplied B G R A)";
    default: return "desktop (CoreGraphics bitmap contexts)";
  }
}

#ifdef PNGZUX_HAVE_CALLGRIND
// The instructions of each dump: callgrind writes PREFIX.1, PREFIX.2, ...
// in the order of the dumps, each with a "totals:" or "summary:" line.
double DumpTotal(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0)
      return std::stod(line.substr(line.find(':') + 1));
  }
  return -1;
}

int RunInstructions(const Flags& flags, const std::vector<bench::Case>& cases) {
  if (!RUNNING_ON_VALGRIND) {
    fprintf(stderr,
            "--instructions needs valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file=%s\n",
            flags.instructions.c_str());
    return 2;
  }
  std::vector<std::string> names;
  for (const bench::Case& c : cases) {
    if (!Selected(flags, c.name)) continue;
    // Every side ran once while the cases were checked: lazy binding and
    // first-use work are behind us.
    CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_ZERO_STATS;
    bool ok = c.run();
    CALLGRIND_DUMP_STATS_AT(c.name.c_str());
    CALLGRIND_STOP_INSTRUMENTATION;
    if (!ok) throw std::runtime_error(c.name + " failed");
    names.push_back(c.name);
  }
  std::vector<std::pair<std::string, double>> counts;
  for (size_t i = 0; i < names.size(); ++i) {
    double total = DumpTotal(flags.instructions + "." + std::to_string(i + 1));
    if (total >= 0) counts.emplace_back(names[i], total / 1e6);
  }
  printf("\nInstructions of one call (callgrind), host: %s\n\n%s", HostName(flags.host),
         bench::RatioTables(counts, "millions of instructions", flags.size).c_str());
  return 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  try {
    Flags flags = ParseFlags(&argc, argv);
    if (flags.instructions.empty()) {
      benchmark::Initialize(&argc, argv);  // --help ends here
      if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    }
    bench::Plugin plugin(flags.host, flags.plugin);
    bench::Data* data = nullptr;
    fprintf(stderr, "making the %u x %u images and checking every side against libpng...\n", flags.size,
            flags.size);
    std::vector<bench::Case> cases = bench::MakeCases(plugin, flags.size, &data);

    int status = 0;
    if (!flags.instructions.empty()) {
#ifdef PNGZUX_HAVE_CALLGRIND
      status = RunInstructions(flags, cases);
#else
      fprintf(stderr, "built without valgrind/callgrind.h: no --instructions\n");
      status = 2;
#endif
    } else {
      for (const bench::Case& c : cases) {
        if (!Selected(flags, c.name)) continue;
        const bench::Case* one = &c;
        benchmark::RegisterBenchmark(c.name.c_str(),
                                     [one](benchmark::State& state) {
                                       for (auto _ : state) {
                                         if (!one->run()) {
                                           state.SkipWithError("the call failed");
                                           break;
                                         }
                                       }
                                     })
            ->UseRealTime()
            ->MeasureProcessCPUTime()
            ->Unit(benchmark::kMillisecond);
      }
      TableReporter reporter;
      benchmark::RunSpecifiedBenchmarks(&reporter);
      // The table asked for first, then the other time.
      for (bool realTime : {flags.realTime, !flags.realTime}) {
        printf("\nMedian %s per call over %zu repetitions, host: %s\n\n%s",
               realTime ? "wall time" : "CPU time of all threads", reporter.Repetitions(),
               HostName(flags.host),
               bench::RatioTables(reporter.Medians(realTime), "ms", flags.size).c_str());
      }
      printf("\n%s", bench::SizeTable(data).c_str());
      benchmark::Shutdown();
    }
    bench::FreeData(plugin, data);
    std::vector<std::string> problems = plugin.Finish();
    for (const std::string& p : problems) fprintf(stderr, "host problem: %s\n", p.c_str());
    return problems.empty() ? status : 1;
  } catch (const std::exception& e) {
    fprintf(stderr, "pngzux_bench: %s\n", e.what());
    return 1;
  }
}
