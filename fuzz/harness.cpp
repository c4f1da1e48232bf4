#include "harness.h"

#include <sanitizer/lsan_interface.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace fuzz {

const double kGammas[12] = {0.0,
                            -1.0,
                            1.0,
                            2.2,
                            1 / 2.2,
                            1.8,
                            1e-9,
                            1e9,
                            -0.0,
                            std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(),
                            100.0};

namespace {

size_t LeakEvery() {
  static const size_t every = [] {
    const char* text = std::getenv("PNGZUX_FUZZ_LEAK_EVERY");
    long n = text ? std::strtol(text, nullptr, 10) : 64;
    return n < 1 ? size_t(1) : size_t(n);
  }();
  return every;
}

// The inputs since the last leak check; written out when it finds one.
std::vector<std::string>& Suspects() {
  static std::vector<std::string> inputs;
  return inputs;
}

void WriteSuspects() {
  const char* dir = std::getenv("PNGZUX_FUZZ_SUSPECTS");
  std::string base = std::string(dir && *dir ? dir : ".") + "/suspect-";
  int i = 0;
  for (const std::string& input : Suspects()) {
    std::string path = base + std::to_string(++i);
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(input.data(), 1, input.size(), f);
      std::fclose(f);
    }
  }
  std::fprintf(stderr, "pngzux fuzz: the leak came from one of %d inputs written to %s*\n", i, base.c_str());
}

standin::HostOptions OptionsFromEnvironment() {
  standin::HostOptions options;
  const char* kind = std::getenv("PNGZUX_FUZZ_HOST");
  if (kind && std::strcmp(kind, "console") == 0) options.kind = standin::HostKind::Console;
  if (kind && std::strcmp(kind, "web") == 0) options.kind = standin::HostKind::Web;
  return options;
}

}  // namespace

standin::Host& Host() {
  // Never destroyed: unloading the plugin would unmap its coverage counters.
  static standin::Host* host = [] {
    auto* h = new standin::Host(OptionsFromEnvironment());
    if (!h->Load()) Fail("the plugin did not load");
    // The last inputs before exit had no look yet; LeakSanitizer's own check
    // at exit fails the run, and the suspects name the inputs.
    std::atexit([] {
      if (!Suspects().empty() && __lsan_do_recoverable_leak_check() != 0) WriteSuspects();
    });
    return h;
  }();
  return *host;
}

void Fail(const std::string& what) {
  std::fprintf(stderr, "pngzux fuzz: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

void Check(const uint8_t* data, size_t size) {
  standin::Host& host = Host();
  host.TakeExceptions();
  std::vector<std::string> problems = host.Finish();
  if (!problems.empty()) {
    for (const std::string& p : problems) std::fprintf(stderr, "stand-in host: %s\n", p.c_str());
    Fail("the host saw problems");
  }
  // The host's records of released handles make every input look leaky to
  // libFuzzer's own check, which then gives up; this one looks for memory
  // nothing points at. A whole-heap scan is slow, so it runs now and then.
  Suspects().emplace_back(reinterpret_cast<const char*>(data), size);
  if (Suspects().size() < LeakEvery()) return;
  if (__lsan_do_recoverable_leak_check() != 0) {
    if (LeakEvery() > 1) WriteSuspects();
    Fail("memory leaked");
  }
  Suspects().clear();
}

const std::string& ScratchPath() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    std::string made =
        std::string(dir && *dir ? dir : "/tmp") + "/pngzux-fuzz-" + std::to_string(getpid()) + ".png";
    std::atexit([] { unlink(ScratchPath().c_str()); });
    return made;
  }();
  return path;
}

bool WriteScratch(const std::string& bytes) {
  FILE* f = std::fopen(ScratchPath().c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace fuzz

// What REALPluginMain allocates for the host to keep belongs to no input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Host();
  return 0;
}
