/*
 * Settles thread and strip counts by capping each against several limits. An explicit thread
 * request is only capped at the maximum, while an automatic one also depends on the data size, the
 * strips it allows and the cores.
 */
#include "writer/encoder_threads.h"

#include "platform/cpu_count.h"

unsigned EncoderThreads(int64_t requested, uint64_t filteredBytes, unsigned cores) {
  if (requested > 0)
    return requested < kMaxEncoderThreads ? static_cast<unsigned>(requested) : kMaxEncoderThreads;
  if (filteredBytes < kThreadedMinBytes || cores <= 1) return 1;
  uint64_t strips = MaxStrips(filteredBytes);
  uint64_t threads = cores < strips ? cores : strips;
  if (threads > kMaxEncoderThreads) threads = kMaxEncoderThreads;
  return threads < 1 ? 1 : static_cast<unsigned>(threads);
}

uint64_t MaxStrips(uint64_t filteredBytes) {
  uint64_t strips = filteredBytes / kMinStripBytes;
  return strips < 1 ? 1 : strips;
}

uint64_t StripCountFor(uint64_t filteredBytes, uint64_t compressedEstimate, int64_t boundaryCost, int level) {
  if (filteredBytes < kThreadedMinBytes) return 1;
  const uint64_t least = level >= 1 && level <= 5 ? kLeastFastBoundaryCost : kLeastBoundaryCost;
  uint64_t cost = boundaryCost == kBoundaryCostNotKnown ? kUnknownBoundaryCost
                  : boundaryCost < 0                    ? 0
                                                        : static_cast<uint64_t>(boundaryCost);
  if (cost < least) cost = least;
  const uint64_t allowed =
      compressedEstimate < kSmallFileBytes ? kSmallFileAllowance : compressedEstimate / kAllowanceDivisor;
  // The first strip has no boundary, hence the 1. For 8 MiB at level 6, an estimate of 2,000,000
  // bytes and a boundary cost of 100: the cost rises to 128, 10,000 bytes are allowed, and 1 +
  // 10,000 / 384 gives 27 strips, under the most of 32.
  const uint64_t count = 1 + allowed / (cost * kBoundarySafety);
  const uint64_t most = MaxStrips(filteredBytes);
  return count < most ? count : most;
}

unsigned MachineCores() { return UsableCpuCount(); }
