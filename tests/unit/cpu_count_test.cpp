// The usable CPU count: an affinity mask and a cgroup's CPU quota both
// lower it, the least limit on the way to a hierarchy's root holding.
#include "platform/cpu_count.h"

#include <gtest/gtest.h>
#if defined(__linux__)
#include <sched.h>
#endif

#include <filesystem>
#include <string>
#include <thread>

#include "file_util.h"
#include "temp_folder.h"

namespace {

TEST(CpuCount, QuotaRoundsUpAndNoQuotaIsNoLimit) {
  struct Case {
    int64_t quota, period;
    unsigned cpus;
  };
  const Case cases[] = {{-1, 100000, 0},     {0, 100000, 0},      {100000, 0, 0},     {50000, 100000, 1},
                        {100000, 100000, 1}, {150000, 100000, 2}, {800000, 100000, 8}};
  for (const Case& c : cases)
    EXPECT_EQ(CpuQuotaLimit(c.quota, c.period), c.cpus) << c.quota << "/" << c.period;
  EXPECT_EQ(LimitCpus(16, 0), 16u);
  EXPECT_EQ(LimitCpus(16, 2), 2u);
  EXPECT_EQ(LimitCpus(2, 8), 2u);
  EXPECT_EQ(LimitCpus(0, 0), 1u);
}

class CgroupTree : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = pngtest::MakeTempFolder("cgroup");
    ASSERT_FALSE(root_.empty());
  }
  void TearDown() override { pngtest::RemoveTree(root_); }
  void Put(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(root_ + path).parent_path());
    ASSERT_TRUE(pngtest::WriteFile(root_ + path, text));
  }
  std::string root_;
};

// cgroup v2: the process's own group says nothing, its parent 1.5 CPUs and
// the grandparent 4: two.
TEST_F(CgroupTree, VersionTwoTakesTheLeastLimitUpTheTree) {
  Put("/a/cpu.max", "400000 100000\n");
  Put("/a/b/cpu.max", "150000 100000\n");
  Put("/a/b/c/cpu.max", "max 100000\n");
  EXPECT_EQ(CgroupCpuLimit("0::/a/b/c\n", root_), 2u);
  EXPECT_EQ(CgroupCpuLimit("0::/a\n", root_), 4u);
  EXPECT_EQ(CgroupCpuLimit("0::/elsewhere\n", root_), 0u);
}

// cgroup v1: the cpu controller's hierarchy, mounted under its names.
TEST_F(CgroupTree, VersionOneReadsTheCpuControllersQuota) {
  Put("/cpu,cpuacct/job/cpu.cfs_quota_us", "300000\n");
  Put("/cpu,cpuacct/job/cpu.cfs_period_us", "100000\n");
  Put("/cpu,cpuacct/cpu.cfs_quota_us", "-1\n");
  Put("/cpu,cpuacct/cpu.cfs_period_us", "100000\n");
  EXPECT_EQ(CgroupCpuLimit("12:memory:/job\n4:cpu,cpuacct:/job\n", root_), 3u);
  EXPECT_EQ(CgroupCpuLimit("4:cpu,cpuacct:/\n", root_), 0u);
  EXPECT_EQ(CgroupCpuLimit("12:memory:/job\n", root_), 0u);
}

TEST(CpuCount, IsAtLeastOneAndAtMostTheMachine) {
  unsigned cpus = UsableCpuCount();
  EXPECT_GE(cpus, 1u);
  if (std::thread::hardware_concurrency() > 0) {
    EXPECT_LE(cpus, std::thread::hardware_concurrency());
  }
}

#if defined(__linux__)
// Each test runs in a process of its own: narrowing the mask here touches
// no other test.
TEST(CpuCount, FollowsTheAffinityMask) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  int first = 0;
  while (first < CPU_SETSIZE && !CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(UsableCpuCount(), 1u);
  sched_setaffinity(0, sizeof all, &all);
}
#endif

}  // namespace
