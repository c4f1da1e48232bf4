// Tests of host-binding helpers linked into the test program: a stand-in
// host answers the plugin's entry points directly, without REALPluginMain.
#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "host/entry_points.h"
#include "host/services.h"
#include "standin.h"

class HostUnitTest : public ::testing::Test {
 protected:
  void TearDown() override { StopHost(); }

  // A host of that version; the plugin's globals say the same.
  void StartHost(double version) {
    standin::HostOptions options;
    options.version = version;
    host_ = std::make_unique<standin::Host>(options);
    gResolver = standin::Host::Resolver();
    rbversion_rbversion = version;
  }
  // Every reference returned, none twice, every exception looked at.
  void StopHost() {
    if (!host_) return;
    for (const std::string& problem : host_->Finish()) ADD_FAILURE() << "host: " << problem;
    host_.reset();
    gResolver = nullptr;
    rbversion_rbversion = 0.0;
  }
  standin::Host& host() { return *host_; }

 private:
  std::unique_ptr<standin::Host> host_;
};

// The plugin keeps every entry point it found for the life of the process,
// so a test that switches one off runs in a fresh copy of the test program,
// where nothing has been looked up yet. Its failures, repeated on stderr
// where the parent sees them, fail the test.
// Under qemu-user the program can neither execute itself again nor fork
// reliably; there the body runs in the test's own process, which is as
// fresh because ctest runs each case in a process of its own.
template <typename Body>
void RunInFreshProcess(Body body) {
#ifdef PNGZUX_EMULATED
  body();
  return;
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::testing::TestPartResultArray results;
        {
          ::testing::ScopedFakeTestPartResultReporter reporter(
              ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
          body();
        }
        int failures = 0;
        for (int i = 0; i < results.size(); ++i) {
          const ::testing::TestPartResult& result = results.GetTestPartResult(i);
          if (!result.failed()) continue;
          ++failures;
          fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "?", result.line_number(),
                  result.message());
        }
        fflush(nullptr);
        _exit(failures ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}
