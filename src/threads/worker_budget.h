// The process's one budget of worker threads. Every thread the plugin
// starts besides the caller's (the encoder's, the picture loaders' bands,
// the fast decode path's second thread) is leased from it: as many at once
// as the cores this process may use, less one, since each calling thread is
// busy too. One call alone gets every core; eight host threads saving at
// once share them instead of each starting one thread per core. A lease
// never waits: what the budget cannot give now, the calling thread does
// itself, so no work ever waits for a thread that cannot start. A long
// job may ask again as it goes (Add), taking the workers that other calls
// have given back meanwhile.
#pragma once

class WorkerLease {
 public:
  // Up to `wanted` workers, as many as are free now (maybe none).
  explicit WorkerLease(unsigned wanted);
  ~WorkerLease();
  WorkerLease(const WorkerLease&) = delete;
  WorkerLease& operator=(const WorkerLease&) = delete;

  unsigned Count() const { return count_; }
  // Up to `wanted` more, as many as have come free since; how many.
  unsigned Add(unsigned wanted);
  // Gives back what was leased beyond `used` (a thread that did not start).
  void Keep(unsigned used);

 private:
  unsigned count_;
};

// Workers leased out now, process-wide (for tests and benchmarks).
unsigned LeasedWorkers();
