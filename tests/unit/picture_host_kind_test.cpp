// Which kinds of lock the editors try, by what they know of the host: the
// host-kind question first, otherwise the first lock that succeeds.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "picture/editor.h"
#include "picture_host_test.h"
#include "picture_spy.h"

namespace {

struct KindCase {
  const char* name;
  standin::HostKind kind;
  bool answersKind;  // "pluginObjectType" is there
  bool refuseLock;
  signed char reading, writing;
  bool result;
  std::vector<uint32_t> kinds;  // asked for by the first editor
  bool desktop, console;        // the flags afterwards
  std::vector<uint32_t> later;  // asked for by an editor on another picture
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class PictureHostKindTest : public PictureHostTest, public ::testing::WithParamInterface<KindCase> {
 protected:
  standin::HostOptions HostOptions() override {
    standin::HostOptions options;
    options.kind = GetParam().kind;
    return options;
  }
};

TEST_P(PictureHostKindTest, LockKindsFollowTheHostKind) {
  RunInFreshProcess([this] {
    const KindCase& c = GetParam();
    if (!c.answersKind) host().DisableEntry("pluginObjectType");
    picture_spy::Install(host());
    REALpicture picture = host().NewPicture(3, 2);
    if (c.refuseLock) host().RefuseLock(picture);
    {
      PictureEditor editor;
      EXPECT_EQ(editor.GetPictureEditor(picture, c.reading, c.writing), c.result);
    }
    EXPECT_EQ(picture_spy::Spy().lockKinds, c.kinds);
    EXPECT_EQ(CurrentPictureHost().desktop != 0, c.desktop);
    EXPECT_EQ(CurrentPictureHost().console != 0, c.console);

    picture_spy::Spy().lockKinds.clear();
    REALpicture another = host().NewPicture(2, 2);
    {
      PictureWriter writer;
      writer.GetPictureEditor(another, false, true);
    }
    EXPECT_EQ(picture_spy::Spy().lockKinds, c.later);
    host().Release(picture);
    host().Release(another);
    FinishHost();
  });
}

std::string KindCaseName(const ::testing::TestParamInfo<KindCase>& info) { return info.param.name; }

constexpr standin::HostKind Desktop = standin::HostKind::Desktop;
constexpr standin::HostKind Console = standin::HostKind::Console;
constexpr standin::HostKind Web = standin::HostKind::Web;
using K = KindCase;
// This platform's desktop kind: CoreGraphics on macOS, Direct2D's bytes on
// Windows, cairo elsewhere; console and web hosts' libgd images.
#if defined(__APPLE__)
constexpr uint32_t k8 = 8;
#elif defined(_WIN32)
constexpr uint32_t k8 = 14;
#else
constexpr uint32_t k8 = 12;
#endif
constexpr uint32_t k10 = 10;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Hosts, PictureHostKindTest,
    ::testing::Values(
    // name                    host     asks   refuse r  w  result first      D      C      later
    K{"Desktop",               Desktop, true,  false, 0, 1, true,  {k8},      true,  false, {k8}},
    // A desktop host never offers its own raster.
    K{"DesktopRefused",        Desktop, true,  true,  0, 1, false, {k8},      true,  false, {k8}},
    K{"Console",               Console, true,  false, 0, 1, true,  {k10},     false, true,  {k10}},
    K{"Web",                   Web,     true,  false, 1, 0, true,  {k10},     false, true,  {k10}},
    // Without the question the first lock that succeeds tells.
    K{"UnknownDesktop",        Desktop, false, false, 0, 1, true,  {k8},      true,  false, {k8}},
    K{"UnknownDesktopRefused", Desktop, false, true,  0, 1, false, {k8, k10}, false, false, {k8}},
    K{"UnknownConsole",        Console, false, false, 0, 1, true,  {k8, k10}, false, true,  {k10}},
    // Reading: the picture, then its drawn copy, which is a host raster.
    K{"UnknownWebReading",     Web,     false, false, 1, 0, true,  {k8,k8,k10}, false, true, {k10}}),
    KindCaseName);
// clang-format on

}  // namespace
