// How many threads compress an image's data and how large its strips are.
// Each strip boundary costs a block header and a flush (about 20 to 100
// bytes), so a strip must come to enough compressed bytes that the
// boundaries stay below 0.5% of the file, or 256 bytes for a file under
// 64 KiB: strips of about kStripTargetCompressed compressed bytes, which an
// estimate off by a factor of three still keeps within that. A strip is
// never below kMinStripBytes of filtered rows, whatever the count asked
// for, so small images stay one stream.
#pragma once

#include <cstddef>
#include <cstdint>

// Filtered bytes a strip has at least (the last may have more).
constexpr uint64_t kMinStripBytes = 256u << 10;
// Below two strips' worth an image is one stream.
constexpr uint64_t kThreadedMinBytes = 2 * kMinStripBytes;
// Compressed bytes a strip should come to.
constexpr uint64_t kStripTargetCompressed = 32u << 10;
// Probes of filtered rows compressed to estimate the compressed size.
constexpr unsigned kProbeCount = 8;
constexpr uint64_t kProbeBytes = 32u << 10;
// More threads than this are never started, whatever a program asks.
constexpr unsigned kMaxEncoderThreads = 64;

// requested: the writer's Threads property (0 or below automatic, 1 the
// calling thread alone); cores: what the machine reports (0 unknown). For
// the picture loaders' bands, and the most the image data may take.
unsigned EncoderThreads(int64_t requested, uint64_t filteredBytes, unsigned cores);

// The most strips image data of these filtered bytes is cut into.
uint64_t MaxStrips(uint64_t filteredBytes);

// Filtered bytes of each strip for image data estimated to compress to
// compressedEstimate bytes: about kStripTargetCompressed compressed, at
// least kMinStripBytes; all of it (one strip) when the image is too small.
uint64_t StripBytesFor(uint64_t filteredBytes, uint64_t compressedEstimate);

// The cores of this machine (0 when it cannot tell).
unsigned MachineCores();
