// Work on an image's rows on several threads at once, for the tool's bulk
// copies between files and the host's pictures: there fresh pages and
// memory, not arithmetic, set the pace, and both spread over cores.
#pragma once

#include <cstddef>
#include <functional>

// Threads for a copy that touches this many bytes of fresh memory: one for
// small images, at most 8, each with a few MiB.
unsigned BandThreads(size_t bytes);

// The rows in bands of at most bandRows: work(thread, y, count) for each,
// the threads (thread runs from 0 to threads - 1, on the stand-in's threads
// kept for the run) taking the next band left in turn, so each thread's
// bands come top first. An exception on any thread stops the others at their next band and
// is thrown here once all have ended. A thread that cannot be started has
// its share done on this one.
void InBands(int height, int bandRows, unsigned threads,
             const std::function<void(unsigned thread, int y, int count)>& work);
