#include "reader/metadata_budget.h"

#include <png.h>

#include <cstdlib>
#include <cstring>

#include "host/checked_size.h"
#include "host/messages.h"
#include "png/chunks.h"
#include "png/protected_call.h"
#include "reader/image_data_bound.h"
#include "reader/reader.h"

namespace {

constexpr uint32_t kText = ktEXt;
constexpr uint32_t kCompressedText = kzTXt;
constexpr uint32_t kInternationalText = kiTXt;
constexpr uint32_t kProfile = kiCCP;
constexpr uint32_t kExif = keXIf;
constexpr auto kTexts = ChunkNames<&ChunkRow::text>();

// libpng's own slot for each text besides its bytes (its text array grows
// by copying).
constexpr uint64_t kTextEntry = 64;
// The smallest ICC profile libpng takes.
constexpr uint64_t kSmallestProfile = 132;

const char* TextsDropped(uint32_t type) {
  return type == kText             ? msg::kTextPastBudget
         : type == kCompressedText ? msg::kCompressedTextPastBudget
                                   : msg::kInternationalTextPastBudget;
}

constexpr bool IsText(uint32_t type) { return ChunkIs<&ChunkRow::text>(type); }

bool EndsWith(const char* text, const char* end) {
  size_t n = strlen(text), m = strlen(end);
  return n >= m && strcmp(text + n - m, end) == 0;
}

uint64_t Min(uint64_t a, uint64_t b) { return a < b ? a : b; }
uint64_t Max(uint64_t a, uint64_t b) { return a > b ? a : b; }

int TextCount(png_structp png, png_infop info, png_textp* texts) {
  *texts = nullptr;
  int count = 0;
  png_get_text(png, info, texts, &count);
  return *texts ? count : 0;
}

bool HasProfile(png_structp png, png_infop info) { return png_get_valid(png, info, PNG_INFO_iCCP) != 0; }
bool HasExif(png_structp png, png_infop info) { return png_get_valid(png, info, PNG_INFO_eXIf) != 0; }

uint64_t TextBytes(const png_text& text) {
  uint64_t bytes = kTextEntry + (text.key ? strlen(text.key) + 1 : 0) + 1;
  bytes += text.compression >= PNG_ITXT_COMPRESSION_NONE ? text.itxt_length : text.text_length;
  if (text.lang) bytes += strlen(text.lang) + 1;
  if (text.lang_key) bytes += strlen(text.lang_key) + 1;
  return bytes;
}

// Every later text goes unread: a small cost once, and none for each text.
void SkipLaterTexts(PNGReader& r, png_structp png) {
  r.Budget.textsSkipped = true;
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kTexts.data(), kTexts.size() / 5);
}

// This text too: it goes unread whatever its length field claims.
void SkipTexts(PNGReader& r, png_structp png, uint32_t type) {
  SkipLaterTexts(r, png);
  png_set_chunk_malloc_max(png, PNG_UINT_31_MAX);
  png_warning(png, TextsDropped(type));
}

// What the chunk read last holds now, or cost to inflate.
void Charge(PNGReader& r, png_structp png) {
  MetadataBudget& b = r.Budget;
  if (!b.chunk) return;
  png_infop info = Info(r);
  uint64_t charge = 0;
  bool kept = false;
  if (IsText(b.chunk)) {
    png_textp texts;
    int count = TextCount(png, info, &texts);
    for (int i = b.textsBefore; i < count; ++i) {
      charge = SaturatingAdd(charge, TextBytes(texts[i]));
      kept = true;
    }
    // The inflated text may be longer than what libpng keeps of it (up to
    // its first zero byte): the inflating cost its whole size, and libpng
    // holds it on in the buffer it reuses.
    charge = Max(charge, b.largest);
    b.readBuffer = Max(b.readBuffer, Max(uint64_t(b.length) + 1, b.largest));
  } else if (b.chunk == kProfile) {
    png_charp name = nullptr;
    int method = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    kept = !b.profileBefore && png_get_iCCP(png, info, &name, &method, &profile, &length) != 0;
    if (kept) charge = length;
    b.readBuffer = Max(b.readBuffer, b.largest);
  } else if (b.chunk == kExif) {
    kept = !b.exifBefore && HasExif(png, info);
    if (kept) charge = b.length;
  }
  // Inflating that kept nothing still cost its work.
  if (!kept && b.inflateLimit) charge = Min(b.inflateLimit, MostInflated(b.length));
  b.spent = SaturatingAdd(b.spent, charge);
  b.chunk = 0;
  b.inflateLimit = 0;
  b.budgetBound = false;
  b.largest = 0;
}

uint64_t Left(const MetadataBudget& b) {
  uint64_t used = SaturatingAdd(b.spent, b.readBuffer);
  return used < b.total ? b.total - used : 0;
}

// The chunk as libpng will read it, its cost reserved.
void Begin(PNGReader& r, png_structp png, uint32_t type, uint32_t length, uint64_t inflateLimit) {
  MetadataBudget& b = r.Budget;
  png_infop info = Info(r);
  png_textp texts;
  b.chunk = type;
  b.length = length;
  b.inflateLimit = inflateLimit;
  b.budgetBound = inflateLimit && inflateLimit < r.MaxChunk;
  b.textsBefore = TextCount(png, info, &texts);
  b.profileBefore = HasProfile(png, info);
  b.exifBefore = HasExif(png, info);
  // libpng checks the chunk's length, and limits its inflating, by this.
  if (inflateLimit) png_set_chunk_malloc_max(png, inflateLimit);
}

// Half of what is left after the chunk's own bytes, within MaxChunkBytes.
uint64_t InflateLimit(const PNGReader& r, uint32_t length) {
  uint64_t left = Left(r.Budget);
  uint64_t half = left > length ? (left - length) / 2 : 0;
  return Min(half, r.MaxChunk);
}

}  // namespace

void BudgetChunkHeader(PNGReader& r, png_structp png, uint32_t type, uint32_t length) {
  Charge(r, png);
  // Every chunk is held to MaxChunkBytes; a budget's limit is for one chunk.
  png_set_chunk_malloc_max(png, r.MaxChunk);
  if (!ChunkIs<&ChunkRow::budgeted>(type)) return;
  const bool text = IsText(type);
  if (ChunkIs<&ChunkRow::reported>(type)) {
    if (!r.ReportsMetadata) return;  // skipped unread
    if (text && r.Budget.textsSkipped) {
      // Unread, whatever its length field claims.
      png_set_chunk_malloc_max(png, PNG_UINT_31_MAX);
      return;
    }
    // A chunk longer than MaxChunkBytes is libpng's to refuse, with its text.
    if (length > r.MaxChunk) return;
  }
  const uint64_t left = Left(r.Budget);
  if (type == kText) {
    // libpng holds it twice: read, and as the text it keeps.
    if (2 * (uint64_t(length) + 1) > left) return SkipTexts(r, png, type);
    Begin(r, png, type, length, 0);
  } else if (type == kCompressedText || type == kInternationalText) {
    // Room to inflate at least as much as the chunk holds (an iTXt may be
    // uncompressed).
    uint64_t limit = InflateLimit(r, length);
    if (limit < uint64_t(length) + 1) return SkipTexts(r, png, type);
    Begin(r, png, type, length, limit);
  } else if (type == kExif) {
    // Read into a buffer, then copied.
    if (2 * uint64_t(length) > left) png_error(png, msg::kExifPastBudget);
    Begin(r, png, type, length, 0);
  } else if (type == kProfile) {
    // The profile is inflated piece by piece: its compressed bytes cost
    // nothing to hold.
    uint64_t limit = Min(left / 2, r.MaxChunk);
    if (limit < kSmallestProfile) png_error(png, msg::kProfilePastBudget);
    Begin(r, png, type, length, limit);
  }
}

const char* BudgetWarning(PNGReader& r, png_structp png, const char* message) {
  const MetadataBudget& b = r.Budget;
  if (!message || !b.budgetBound) return message;
  if (IsText(b.chunk) && EndsWith(message, libpng_text::kTextTruncated) && !b.textsSkipped) {
    SkipLaterTexts(r, png);
    return TextsDropped(b.chunk);
  }
  if (b.chunk == kProfile && EndsWith(message, libpng_text::kProfileTooLarge))
    png_error(png, msg::kProfilePastBudget);
  return message;
}

png_voidp BudgetMalloc(png_structp png, png_alloc_size_t size) {
  PNGReader* r = static_cast<PNGReader*>(png_get_mem_ptr(png));
  if (r && r->Budget.chunk && size > r->Budget.largest) r->Budget.largest = size;
  return malloc(size);
}

void BudgetFree(png_structp, png_voidp memory) { free(memory); }
