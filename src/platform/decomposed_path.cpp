/*
 * Puts an absolute UTF-8 path into decomposed form through the table of calls it is given.
 * DecomposedPath makes a string, normalises a mutable copy in place and has UTF8Of write that copy
 * out, releasing both strings before it returns. Whichever branch makes the result, it comes from
 * malloc, calloc or strdup, so the caller can free it.
 */
#include "platform/decomposed_path.h"

#include <cstdlib>
#include <cstring>

namespace {

// CoreFoundation's values.
constexpr uint32_t kCFStringEncodingUTF8 = 0x08000100;
constexpr long kCFStringNormalizationFormD = 0;

// The text as UTF-8 in a malloc'd buffer, or null.
char* UTF8Of(const void* text, const CoreFoundationCalls* cf) {
  const long units = cf->getLength(text);
  // A UTF-16 unit takes at most 6 bytes in the conversion's worst case.
  if (units < 1 || units > (INT32_MAX - 20) / 6) return nullptr;
  char* result = static_cast<char*>(calloc(static_cast<size_t>(units) * 6 + 20, 1));
  // The call is told of 10 bytes fewer than were allocated: for 5 units, 40 of 50.
  if (result && !cf->getCString(text, result, units * 6 + 10, kCFStringEncodingUTF8)) {
    free(result);
    result = nullptr;
  }
  return result;
}

}  // namespace

char* DecomposedPath(const char* utf8, const CoreFoundationCalls* cf) {
  if (!utf8 || utf8[0] != '/') return nullptr;
  if (!cf) return strdup(utf8);
  const size_t length = strlen(utf8);
  if (length > INT32_MAX) return nullptr;
  const void* text = cf->createWithBytes(nullptr, reinterpret_cast<const uint8_t*>(utf8),
                                         static_cast<long>(length), kCFStringEncodingUTF8, 0);
  if (!text) return nullptr;
  void* copy = cf->createMutableCopy(nullptr, 0, text);
  char* result = nullptr;
  if (copy) {
    cf->normalize(copy, kCFStringNormalizationFormD);
    result = UTF8Of(copy, cf);
    cf->release(copy);
  } else {
    result = strdup(utf8);
  }
  cf->release(text);
  return result;
}
