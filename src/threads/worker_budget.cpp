/*
 * Keeps one atomic count of the workers leased across the process: Take adds what it grants, and
 * Keep, also through the destructor, subtracts it again.
 */
#include "threads/worker_budget.h"

#include <atomic>

#include "platform/cpu_count.h"

namespace {

std::atomic<unsigned> gLeased{0};

unsigned Take(unsigned wanted) {
  if (wanted == 0) return 0;
  // Asked each time: the process's affinity or quota may change.
  const unsigned cores = UsableCpuCount();
  const unsigned capacity = cores > 1 ? cores - 1 : 0;
  unsigned leased = gLeased.load(std::memory_order_relaxed);
  for (;;) {
    // Capacity may have shrunk below leased, and the subtraction below would wrap. With capacity 7
    // and 5 leased, a wish for 4 gets 2.
    if (leased >= capacity) return 0;
    const unsigned grant = wanted < capacity - leased ? wanted : capacity - leased;
    // A failed exchange reloads leased, so the next round works out a new grant.
    if (gLeased.compare_exchange_weak(leased, leased + grant, std::memory_order_relaxed)) return grant;
  }
}

}  // namespace

WorkerLease::WorkerLease(unsigned wanted) : count_(Take(wanted)) {}

WorkerLease::~WorkerLease() { Keep(0); }

unsigned WorkerLease::Add(unsigned wanted) {
  const unsigned more = Take(wanted);
  count_ += more;
  return more;
}

void WorkerLease::Keep(unsigned used) {
  if (used >= count_) return;
  gLeased.fetch_sub(count_ - used, std::memory_order_relaxed);
  count_ = used;
}

unsigned LeasedWorkers() { return gLeased.load(std::memory_order_relaxed); }
