// How many threads compress an image's data, and into how many strips it is
// cut. Each strip boundary costs bytes (a flush and a block header, and
// whatever a dictionary makes zlib's match search miss), and the file may
// grow by at most kAllowanceDivisor-th part (0.5%), or kSmallFileAllowance
// bytes for a file under kSmallFileBytes: the strips are as many as keep
// the boundaries at most a kBoundarySafety-th of that, by the probes'
// estimate of the compressed size and of a boundary's cost, and never below
// kMinStripBytes of filtered rows, whatever the count asked for.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pngzux/declarations.h"

// Filtered bytes a strip has at least (the last may have more).
constexpr uint64_t kMinStripBytes = 256u << 10;
// Below two strips' worth an image is one stream.
constexpr uint64_t kThreadedMinBytes = 2 * kMinStripBytes;
// What the boundaries may add to the file.
constexpr uint64_t kAllowanceDivisor = 200;
constexpr uint64_t kSmallFileBytes = 64u << 10;
constexpr uint64_t kSmallFileAllowance = 256;
// The estimates may be off by this factor and the bound still holds.
constexpr uint64_t kBoundarySafety = 3;
// A boundary costs at least its flush and a block header: for image data
// a dynamic block's header is up to some 200 bytes (a strip of a blocky
// image cost 178), which the probes do not see, as their one-stream measure
// starts a block too. zlib's levels 1 to 5 stop searching at the first
// match of 8 to 32 bytes, so how the hash chains stand decides much more: in
// gradients and flat images a strip's start costs them up to about 530
// bytes, mostly past the probes' 32 KiB. Whatever the probes find, a
// boundary counts at least kLeastBoundaryCost, or kLeastFastBoundaryCost at
// those levels.
constexpr uint64_t kLeastBoundaryCost = 128;
constexpr uint64_t kLeastFastBoundaryCost = 256;
// When the probes could not tell.
constexpr uint64_t kUnknownBoundaryCost = 256;
constexpr int64_t kBoundaryCostNotKnown = INT64_MIN;

// Probes of filtered rows compressed to estimate both.
constexpr unsigned kProbeCount = 8;
constexpr uint64_t kProbeBytes = 32u << 10;
// More threads than this are never started, whatever a program asks.
constexpr unsigned kMaxEncoderThreads = static_cast<unsigned>(pngzux::writer::kMaxThreads);

// requested: the writer's Threads property (0 or below automatic, 1 the
// calling thread alone); cores: what the machine reports (0 unknown). For
// the picture loaders' bands, and the most the image data may take.
unsigned EncoderThreads(int64_t requested, uint64_t filteredBytes, unsigned cores);

// The most strips image data of these filtered bytes is cut into.
uint64_t MaxStrips(uint64_t filteredBytes);

// Strips for image data estimated to compress to compressedEstimate bytes
// at the zlib level given, a boundary costing boundaryCost bytes (less than
// nothing when the probes' strips compressed better; kBoundaryCostNotKnown).
uint64_t StripCountFor(uint64_t filteredBytes, uint64_t compressedEstimate, int64_t boundaryCost, int level);

// The cores of this machine (0 when it cannot tell).
unsigned MachineCores();
