// Work over an image's rows cut into contiguous bands, one band a thread:
// the picture loaders allocate and convert their rows this way, so the page
// faults of the fresh rows spread over the cores too.
#pragma once

#include <cstdint>

#include "pngzux/declarations.h"

// The most bands, a thread each: the writer's Threads cap.
constexpr unsigned kMaxBands = static_cast<unsigned>(pngzux::writer::kMaxThreads);

// The work of rows [first, end); false when it failed. Called on several
// threads at once for different bands, so it touches only its own rows.
// It must not throw.
typedef bool (*BandWork)(void* context, int32_t first, int32_t end);

// Runs work over rows [0, count) cut into `bands` nearly equal bands (at
// most one a row and kMaxBands), the first on the calling thread
// and each other on a thread of its own, leased from the process's budget
// (threads/worker_budget.h); a band without a thread (none free, or it
// cannot be started) runs on the calling thread. Every thread is joined before it
// returns. True when every band's work returned true.
bool RunInBands(int32_t count, unsigned bands, BandWork work, void* context);
