#include "harness.h"

#include <sanitizer/lsan_interface.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace fuzz {

const double kGammas[12] = {0.0, -1.0, 1.0, 2.2, 1 / 2.2, 1.8, 1e-9, 1e9, -0.0,
                            std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(), 100.0};

namespace {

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
    return h;
  }();
  return *host;
}

void Fail(const std::string& what) {
  std::fprintf(stderr, "pngzux fuzz: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

void Check() {
  standin::Host& host = Host();
  host.TakeExceptions();
  std::vector<std::string> problems = host.Finish();
  if (!problems.empty()) {
    for (const std::string& p : problems) std::fprintf(stderr, "stand-in host: %s\n", p.c_str());
    Fail("the host saw problems");
  }
  // The host's records of released handles make every input look leaky to
  // libFuzzer's own check, which then gives up; this one looks for memory
  // nothing points at after each input, so a leak names its input.
  if (__lsan_do_recoverable_leak_check() != 0) Fail("memory leaked");
}

const std::string& ScratchPath() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    std::string made = std::string(dir && *dir ? dir : "/tmp") + "/pngzux-fuzz-" +
                       std::to_string(getpid()) + ".png";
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
