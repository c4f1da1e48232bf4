/*
 * Builds a host string and tags its encoding as one guarded step, so a caller gets a tagged string
 * or null.
 */
#include "host/entry_points.h"
#include "host/exception_guard.h"
#include "host/services.h"

REALstring REALBuildUnicodeString(const void* bytes, int64_t length, RBEncoding encoding) {
  if (!bytes || length < 1 || length > 0x7FFFFFFF) return nullptr;
  if (encoding == kEncodingMacRoman || encoding == kEncodingNone) {
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    bool sevenBit = true;
    for (int64_t i = 0; i < length && sevenBit; ++i) sevenBit = p[i] < 0x80;
    if (sevenBit) encoding = kEncodingASCII;
  }
  // Declared outside the lambda so that a string built before a failure in tagging is still known
  // and can be released.
  REALstring string = nullptr;
  bool done = RunGuarded([&] {
    string = REALBuildString(bytes, static_cast<RBInteger>(length));
    if (string) REALSetStringEncoding(string, encoding);
  });
  if (!done && string) {
    // Built but not tagged: the caller gets null, so the string goes back.
    REALUnlockString(string);
    string = nullptr;
  }
  return string;
}
