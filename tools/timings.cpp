/*
 * Charges the time since the previous mark, whichever thread made it, to the phase named now,
 * adding up repeats.
 */
#include "timings.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace timings {
namespace {

using Clock = std::chrono::steady_clock;
bool enabled = false;
// Batch mode marks from several threads.
std::mutex lock;
Clock::time_point last;
std::vector<std::pair<std::string, double>> phases;

}  // namespace

void Enable() {
  enabled = true;
  last = Clock::now();
}

void Mark(const char* phase) {
  // Read without the lock, so Enable must run before other threads mark.
  if (!enabled) return;
  const std::lock_guard<std::mutex> hold(lock);
  const Clock::time_point now = Clock::now();
  // Marks 5 and 8 ms after Enable charge 5 ms, then 3 ms.
  const double ms = std::chrono::duration<double, std::milli>(now - last).count();
  last = now;
  for (auto& entry : phases) {
    if (entry.first == phase) {
      entry.second += ms;
      return;
    }
  }
  phases.emplace_back(phase, ms);
}

void Print() {
  if (!enabled) return;
  // Takes no lock, so marking must have ended.
  for (const auto& entry : phases)
    std::fprintf(stderr, "pngzux timing: %s: %.2f ms\n", entry.first.c_str(), entry.second);
}

}  // namespace timings
