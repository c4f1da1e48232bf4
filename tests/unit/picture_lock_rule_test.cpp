// Hosts before 2012.0 keep part of a failed picture lock: there every failed
// "REALLockPictureDescription" is followed by "unlockPictureDescription" for
// the same picture, and newer hosts see no unlock they did not ask for.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "host_fixture.h"
#include "picture/editor.h"
#include "picture_host_test.h"
#include "picture_spy.h"

namespace {

// The lock that fails: the one a PictureWriter takes, or one of the two that OwnCopy takes.
// OwnCopy's first argument is the destination and its second the source.
enum class Refused { EditorPicture, CopySource, CopyDestination };

struct LockRuleCase {
  const char* name;
  double version;
  standin::HostKind kind;
  Refused refused;
  // 1 for a version below 2012.0, 0 from 2012.0 on; the 2011.0 and 2012.0 desktop rows hold both
  // sides of that limit.
  int refusedUnlocks;  // expected on the picture whose lock fails
  // 1 only when the destination is refused: by then the source is locked and has to be given back.
  // With the source refused, the destination sees no unlock.
  int otherUnlocks;    // on the other picture of a copy
};

void PrintTo(const LockRuleCase& c, std::ostream* os) { *os << c.name; }

class PictureLockRuleTest : public PictureHostTest, public ::testing::WithParamInterface<LockRuleCase> {
 protected:
  standin::HostOptions HostOptions() override {
    standin::HostOptions options;
    // StartHost copies this into rbversion_rbversion, so it is in place before the picture code
    // takes its first lock.
    options.version = GetParam().version;
    options.kind = GetParam().kind;
    return options;
  }
};

TEST_P(PictureLockRuleTest, FailedLockIsUndoneOnOlderHosts) {
  RunInFreshProcess([this] {
    const LockRuleCase& c = GetParam();
    picture_spy::Install(host());
    REALpicture refused = host().NewPicture(3, 2);
    REALpicture other = host().NewPicture(3, 2);
    host().RefuseLock(refused);
    if (c.refused == Refused::EditorPicture) {
      // The writer dies with this branch, so the counts below also include any unlock its
      // destructor makes.
      PictureWriter writer;
      EXPECT_FALSE(writer.GetPictureEditor(refused, false, true));
    } else if (c.refused == Refused::CopySource) {
      EXPECT_FALSE(OwnCopy(other, refused, 3, 2, 3, 2));
    } else {
      EXPECT_FALSE(OwnCopy(refused, other, 3, 2, 3, 2));
      // The destination's cache is cleared once even though its lock fails.
      EXPECT_EQ(host().ClearCacheCount(refused), 1);
    }
    EXPECT_EQ(picture_spy::Unlocks(refused), c.refusedUnlocks);
    EXPECT_EQ(picture_spy::Unlocks(other), c.otherUnlocks);
    // The counts show which calls were made; these show that no lock is left behind.
    EXPECT_FALSE(host().IsLocked(refused));
    EXPECT_FALSE(host().IsLocked(other));
    host().Release(refused);
    host().Release(other);
    // Both pictures are released first, because finishing the host reports references still held.
    // TearDown's own call then finds no host and returns.
    FinishHost();
  });
}

std::string LockRuleName(const ::testing::TestParamInfo<LockRuleCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    Hosts, PictureLockRuleTest,
    ::testing::Values(
        LockRuleCase{"Desktop2011Editor", 2011.0, standin::HostKind::Desktop, Refused::EditorPicture, 1, 0},
        LockRuleCase{"Desktop2012Editor", 2012.0, standin::HostKind::Desktop, Refused::EditorPicture, 0, 0},
        LockRuleCase{"Console2011Editor", 2011.0, standin::HostKind::Console, Refused::EditorPicture, 1, 0},
        LockRuleCase{"Web2019Editor", 2019.1, standin::HostKind::Web, Refused::EditorPicture, 0, 0},
        LockRuleCase{"Console2011CopySource", 2011.0, standin::HostKind::Console, Refused::CopySource, 1, 0},
        LockRuleCase{"Console2019CopySource", 2019.1, standin::HostKind::Console, Refused::CopySource, 0, 0},
        // The source was locked: it is unlocked whatever the version.
        LockRuleCase{"Console2011CopyDestination", 2011.0, standin::HostKind::Console,
                     Refused::CopyDestination, 1, 1},
        LockRuleCase{"Console2019CopyDestination", 2019.1, standin::HostKind::Console,
                     Refused::CopyDestination, 0, 1}),
    LockRuleName);

}  // namespace
