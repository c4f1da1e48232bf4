// RunInBands: every row in exactly one band, bands contiguous and nearly
// equal, a failing band (the caller's or a thread's) makes the whole fail
// after every thread has finished.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "threads/bands.h"

namespace {

struct Record {
  std::vector<std::atomic<int>> visits;
  std::mutex lock;
  std::vector<std::pair<int32_t, int32_t>> bands;
  std::vector<std::thread::id> threads;
  int32_t failAt = -1;  // the band holding this row fails there
  explicit Record(int32_t count) : visits(count) {}
};

bool Visit(void* context, int32_t first, int32_t end) {
  Record& r = *static_cast<Record*>(context);
  {
    std::lock_guard<std::mutex> hold(r.lock);
    r.bands.push_back({first, end});
    r.threads.push_back(std::this_thread::get_id());
  }
  for (int32_t y = first; y < end; ++y) {
    if (y == r.failAt) return false;
    r.visits[y].fetch_add(1);
  }
  return true;
}

TEST(EncoderThreadsRowBands, EveryRowOnceInNearlyEqualBands) {
  struct Case {
    int32_t count;
    unsigned bands, expected;
  };
  const Case cases[] = {{601, 7, 7}, {600, 4, 4}, {3, 8, 3}, {1, 5, 1}, {1000, 200, kMaxBands},
                        {10, 0, 1},  {10, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " rows in " << c.bands << " bands");
    Record r(c.count);
    EXPECT_TRUE(RunInBands(c.count, c.bands, Visit, &r));
    for (int32_t y = 0; y < c.count; ++y) ASSERT_EQ(r.visits[y].load(), 1) << "row " << y;
    ASSERT_EQ(r.bands.size(), c.expected);
    int32_t shortest = c.count, longest = 0;
    for (const auto& band : r.bands) {
      shortest = std::min(shortest, band.second - band.first);
      longest = std::max(longest, band.second - band.first);
    }
    EXPECT_LE(longest - shortest, 1);
    // The band from row 0 is the caller's.
    for (size_t i = 0; i < r.bands.size(); ++i) {
      if (r.bands[i].first == 0) {
        EXPECT_EQ(r.threads[i], std::this_thread::get_id());
      }
    }
  }
  Record none(0);
  EXPECT_TRUE(RunInBands(0, 4, Visit, &none));
  EXPECT_TRUE(none.bands.empty());
}

TEST(EncoderThreadsRowBands, AFailingBandFailsTheWholeAfterEveryBandEnded) {
  for (int32_t failAt : {0, 150, 300, 599}) {  // the caller's band, threads', the last row
    SCOPED_TRACE(testing::Message() << "failing at row " << failAt);
    Record r(600);
    r.failAt = failAt;
    EXPECT_FALSE(RunInBands(600, 4, Visit, &r));
    // Returned only after every band ran: the others did all their rows.
    EXPECT_EQ(r.bands.size(), 4u);
    int32_t visited = 0;
    for (int32_t y = 0; y < 600; ++y) visited += r.visits[y].load();
    EXPECT_EQ(visited, 600 - 150 + (failAt % 150));
  }
}

}  // namespace
