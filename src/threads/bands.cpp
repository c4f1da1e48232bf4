#include "threads/bands.h"

#include <thread>

#include "threads/worker_budget.h"

namespace {

// Band i of bands over count rows: the first count % bands are a row longer.
int32_t BandStart(int32_t count, unsigned bands, unsigned i) {
  int64_t base = count / bands, extra = count % bands;
  return static_cast<int32_t>(base * i + (i < extra ? i : extra));
}

}  // namespace

bool RunInBands(int32_t count, unsigned bands, BandWork work, void* context) {
  if (count <= 0) return true;
  if (bands > kMaxBands) bands = kMaxBands;
  if (bands > static_cast<unsigned>(count)) bands = static_cast<unsigned>(count);
  if (bands <= 1) return work(context, 0, count);

  // On the stack: starting the threads allocates nothing of ours. The
  // bands past the workers the budget gives are the caller's.
  std::thread threads[kMaxBands];
  bool results[kMaxBands] = {};
  WorkerLease lease(bands - 1);
  for (unsigned i = 1; i <= lease.Count(); ++i) {
    int32_t first = BandStart(count, bands, i), end = BandStart(count, bands, i + 1);
    try {
      threads[i] = std::thread([=, &results] { results[i] = work(context, first, end); });
    } catch (...) {
      // No thread (std::system_error) or no room for its state: the band
      // is the caller's, after its own.
    }
  }
  bool ok = work(context, 0, BandStart(count, bands, 1));
  for (unsigned i = 1; i < bands; ++i) {
    if (threads[i].joinable()) {
      threads[i].join();
    } else {
      results[i] = work(context, BandStart(count, bands, i), BandStart(count, bands, i + 1));
    }
    ok = ok && results[i];
  }
  return ok;
}
