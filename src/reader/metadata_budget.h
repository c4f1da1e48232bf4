// One budget for everything libpng keeps or inflates for a file's
// ancillary chunks (text, EXIF, ICC profile), across the whole file:
// MaxChunkBytes bounds one chunk, MaxMetadataBytes all of them. libpng keeps
// up to a thousand texts of MaxChunkBytes each, so without it a megabyte of
// compressed text could cost gigabytes.
//
// Each kept chunk is charged when the next header arrives: what libpng now
// holds for it, or, for compressed data it gave up on, the inflating it was
// allowed. Before a chunk is read its cost must fit what is left: an
// inflated text or profile may grow to at most half of it (libpng holds the
// inflated bytes twice for a moment), and libpng's reused read buffer counts
// too. So the budget bounds peak memory as well as what stays.
#pragma once

#include <cstddef>
#include <cstdint>

struct png_struct_def;

// The default MaxMetadataBytes.
constexpr uint64_t kMaxMetadataBytes = 64ull << 20;

struct MetadataBudget {
  uint64_t total;       // MaxMetadataBytes
  uint64_t spent;       // charged for the chunks read so far
  uint64_t readBuffer;  // the most libpng's reused read buffer may hold
  // The kept chunk libpng is reading; charged at the next header.
  uint32_t chunk;  // its type, 0 for none
  uint32_t length;
  uint64_t inflateLimit;  // inflated bytes it may produce; 0 for uncompressed data
  bool budgetBound;       // that limit comes from the budget, not from MaxChunkBytes
  uint64_t largest;       // libpng's largest allocation while reading it
  int textsBefore;        // libpng's text count when it began
  bool profileBefore, exifBefore;
  bool textsSkipped;  // the budget ran out for a text: every later text is skipped unread
};

struct PNGReader;

// libpng's allocator for a reader (its memory pointer is the PNGReader):
// malloc and free, noting the largest allocation while a kept chunk is read,
// which for compressed data is the inflated size.
void* BudgetMalloc(png_struct_def* png, size_t size);
void BudgetFree(png_struct_def* png, void* memory);

// At each chunk header, before libpng looks at the chunk: charges the chunk
// before, then lets libpng read this one within what is left. A text that
// does not fit is skipped unread with every later text (one Warning); an
// EXIF or ICC profile that does not fit ends the read with an Error naming
// MaxMetadataBytes.
void BudgetChunkHeader(PNGReader& r, png_struct_def* png, uint32_t type, uint32_t length);
// libpng's warning for a chunk it read within the budget's limit: a text cut
// there is dropped with the budget's Warning (and every later text with
// it), a profile ends the read with its Error. Returns the text to raise.
const char* BudgetWarning(PNGReader& r, png_struct_def* png, const char* message);
