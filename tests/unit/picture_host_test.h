// Fixture for tests that link the picture code directly: a stand-in host
// answers the entry points (without loading the plugin), and at the end no
// host reference may be leaked or released twice.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "coregraphics_record.h"
#include "host/entry_points.h"
#include "host/services.h"
#include "picture_host_for_tests.h"
#include "standin.h"

inline const char* KindName(standin::HostKind kind) {
  switch (kind) {
    case standin::HostKind::Desktop: return "Desktop";
    case standin::HostKind::Console: return "Console";
    case standin::HostKind::Web: return "Web";
  }
  return "Unknown";
}

// Test names of suites run on each kind of host.
inline std::string HostKindName(const ::testing::TestParamInfo<standin::HostKind>& param) {
  return KindName(param.param);
}

// A host of unknown kind whose editors lock desktop pictures as the stand-in
// makes them: kind 8 (through the stand-in's CoreGraphics getters for its
// record, through the process's CoreGraphics for real contexts), 14, or
// this platform's 12.
inline void UseDesktopPictures(standin::DesktopPictures pictures) {
  switch (pictures) {
    case standin::DesktopPictures::CoreGraphics:
      StartPictureHost(*FindPictureKind(PictureKind::CoreGraphics), StandinCoreGraphics);
      break;
    case standin::DesktopPictures::BitmapContext:
      StartPictureHost(*FindPictureKind(PictureKind::CoreGraphics), PlatformCoreGraphics);
      break;
    case standin::DesktopPictures::Direct2D:
      StartPictureHost(*FindPictureKind(PictureKind::Direct2D), nullptr);
      break;
    case standin::DesktopPictures::Cairo:
      StartPictureHost(*FindPictureKind(PictureKind::Cairo), nullptr);
      break;
  }
}

class PictureHostTest : public ::testing::Test {
 protected:
  void SetUp() override { StartHost(HostOptions()); }
  void TearDown() override { FinishHost(); }

  virtual standin::HostOptions HostOptions() { return {}; }

  // The host-kind flags are process-wide: each host starts from scratch.
  void StartHost(const standin::HostOptions& options) {
    FinishHost();
    host_ = std::make_unique<standin::Host>(options);
    gResolver = standin::Host::Resolver();
    rbversion_rbversion = options.version;
    UseDesktopPictures(options.desktopPictures);
  }
  void FinishHost() {
    if (!host_) return;
    for (const std::string& problem : host_->Finish()) ADD_FAILURE() << "host: " << problem;
    host_.reset();
    gResolver = nullptr;
    rbversion_rbversion = 0.0;
    UseDesktopPictures(standin::kPlatformDesktopPictures);
  }

  standin::Host& host() { return *host_; }

 private:
  std::unique_ptr<standin::Host> host_;
};
