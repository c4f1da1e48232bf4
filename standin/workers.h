// Threads kept for the whole run, for the stand-in's and the tool's bulk
// work on pictures (filling, giving back, copying rows): starting threads
// for every large picture cost as much as some of the work itself.
#pragma once

#include <cstddef>
#include <functional>

namespace standin {

// job(i) for every i below count, on the pool's threads and the calling
// thread, returning once all have run. One run at a time (a second caller
// waits); a run started from a job runs on that job's thread alone. Where
// no thread can be started, the calling thread runs every job. Jobs must
// not throw.
void RunOnWorkers(size_t count, const std::function<void(size_t)>& job);

// How many jobs to cut work of this many bytes into: one for each
// bytesEach, at most one a core and at most 8, at least one.
size_t WorkerCount(size_t bytes, size_t bytesEach);

}  // namespace standin
