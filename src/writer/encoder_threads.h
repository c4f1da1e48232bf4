// How many threads compress an image's data and how its rows are cut into
// strips: no threads for small images, a strip a few hundred KiB of filtered
// rows so the threads share the work evenly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pngzux/declarations.h"

// Filtered bytes below which an image is compressed on the calling thread
// alone when the count is automatic.
constexpr uint64_t kThreadedMinBytes = 512u << 10;
// The filtered bytes of one strip, where the image is large enough.
constexpr size_t kStripBytes = 256u << 10;
// More threads than this are never started, whatever a program asks.
constexpr unsigned kMaxEncoderThreads = static_cast<unsigned>(pngzux::writer::kMaxThreads);

// requested: the writer's Threads property (0 or below automatic, 1 the
// calling thread alone); cores: what the machine reports (0 unknown).
unsigned EncoderThreads(int64_t requested, uint64_t filteredBytes, unsigned cores);

// Rows of one strip: about kStripBytes, and few enough that every thread
// gets one.
uint32_t EncoderStripRows(size_t filteredRowBytes, uint32_t height, unsigned threads);

// The cores of this machine (0 when it cannot tell).
unsigned MachineCores();
