#include "writer/encoder_threads.h"

#include <thread>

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

uint64_t StripBytesFor(uint64_t filteredBytes, uint64_t compressedEstimate) {
  if (filteredBytes < kThreadedMinBytes) return filteredBytes;
  // A ratio, in doubles: the product would overflow for images of terabytes.
  double bytes = compressedEstimate == 0
                     ? static_cast<double>(filteredBytes)
                     : static_cast<double>(filteredBytes) * kStripTargetCompressed / compressedEstimate;
  if (bytes < kMinStripBytes) return kMinStripBytes;
  return bytes >= static_cast<double>(filteredBytes) ? filteredBytes : static_cast<uint64_t>(bytes);
}

unsigned MachineCores() { return std::thread::hardware_concurrency(); }
