/*
 * Runs work over an image's rows in bands shared out among threads. The threads draw band numbers
 * from one atomic counter, so each band is handed out once, in no fixed order of completion. After
 * an exception no new band is started, and the first one caught is rethrown to the caller.
 */
#include "bands.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>

#include "workers.h"

namespace {

constexpr size_t kThreadBytes = size_t(3) << 20;

}  // namespace

unsigned BandThreads(size_t bytes) {
  return static_cast<unsigned>(standin::WorkerCount(bytes, kThreadBytes));
}

void InBands(int height, int bandRows, unsigned threads,
             const std::function<void(unsigned thread, int y, int count)>& work) {
  if (height <= 0) return;
  bandRows = std::max(1, bandRows);
  // No more threads than bands: 100 rows in bands of 32 make 4 bands, the last of 4 rows, so 8
  // threads become 4.
  threads =
      std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>((height + bandRows - 1) / bandRows)));
  std::atomic<bool> stop{false};
  std::mutex lock;
  std::exception_ptr failure;
  // Each thread takes the next band left until none is: threads that start
  // late or run slowly (their pages come slower) take fewer.
  const int bands = (height + bandRows - 1) / bandRows;
  std::atomic<int> next{0};
  auto share = [&](unsigned thread) {
    try {
      for (int band = next++; band < bands && !stop; band = next++) {
        const int y = band * bandRows;
        work(thread, y, std::min(bandRows, height - y));
      }
    } catch (...) {
      stop = true;
      std::lock_guard<std::mutex> hold(lock);
      if (!failure) failure = std::current_exception();
    }
  };
  standin::RunOnWorkers(threads, [&](size_t thread) { share(static_cast<unsigned>(thread)); });
  if (failure) std::rethrow_exception(failure);
}
