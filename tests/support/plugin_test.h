// Base fixture of every test that calls the plugin: a fresh stand-in host
// loads the built plugin; at the end no host reference may be leaked or
// released twice, and no problem the host saw may go unreported.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "standin.h"

class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override { LoadHost(HostOptions()); }
  void TearDown() override { FinishHost(); }

  // Override to run a test on another kind or version of host.
  virtual standin::HostOptions HostOptions() { return {}; }

  void LoadHost(const standin::HostOptions& options) {
    host_ = std::make_unique<standin::Host>(options);
    ASSERT_TRUE(host_->Load()) << "the plugin did not load";
  }
  void FinishHost() {
    if (!host_) return;
    for (const std::string& problem : host_->Finish()) ADD_FAILURE() << "host: " << problem;
    host_.reset();
  }

  standin::Host& host() { return *host_; }

 private:
  std::unique_ptr<standin::Host> host_;
};

// A fixture's event tests on both kinds of program: handlers attached
// before New, and after it (AddHandler after New, as a program usually
// does), when the constructor can have found none.
template <typename Fixture>
class BothAttachments : public Fixture, public ::testing::WithParamInterface<standin::Attach> {
 protected:
  standin::HostOptions HostOptions() override {
    standin::HostOptions options = Fixture::HostOptions();
    options.attach = this->GetParam();
    return options;
  }
};

inline std::string AttachmentName(const ::testing::TestParamInfo<standin::Attach>& info) {
  return info.param == standin::Attach::BeforeNew ? "HandlersBeforeNew" : "HandlersAfterNew";
}

#define INSTANTIATE_BOTH_ATTACHMENTS(Suite)                                                          \
  INSTANTIATE_TEST_SUITE_P(Attach, Suite,                                                            \
                           ::testing::Values(standin::Attach::BeforeNew, standin::Attach::AfterNew), \
                           AttachmentName)

// PngSuite with its reference pixels (tests/data/pngsuite), or "" when the
// checkout lacks it.
std::string PngSuiteDir();
// The conformance tests need it: a checkout without it fails them.
#define PNGSUITE_DIR(dir)          \
  std::string dir = PngSuiteDir(); \
  ASSERT_FALSE(dir.empty()) << "tests/data/pngsuite is missing"
