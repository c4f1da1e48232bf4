#include "writer/encoder_threads.h"

#include "platform/cpu_count.h"

unsigned EncoderThreads(int64_t requested, uint64_t filteredBytes, unsigned cores) {
  if (requested > 0)
    return requested < kMaxEncoderThreads ? static_cast<unsigned>(requested) : kMaxEncoderThreads;
  if (filteredBytes < kThreadedMinBytes || cores <= 1) return 1;
  uint64_t strips = filteredBytes / kStripBytes;
  uint64_t threads = cores < strips ? cores : strips;
  if (threads > kMaxEncoderThreads) threads = kMaxEncoderThreads;
  return threads < 1 ? 1 : static_cast<unsigned>(threads);
}

uint32_t EncoderStripRows(size_t filteredRowBytes, uint32_t height, unsigned threads) {
  if (threads <= 1 || height == 0) return height;
  uint64_t target = filteredRowBytes >= kStripBytes ? 1 : kStripBytes / filteredRowBytes;
  uint64_t share = (static_cast<uint64_t>(height) + threads - 1) / threads;
  uint64_t rows = target < share ? target : share;
  return static_cast<uint32_t>(rows < 1 ? 1 : rows);
}

unsigned MachineCores() { return UsableCpuCount(); }
