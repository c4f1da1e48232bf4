/*
 * Holds a host string and exposes its bytes, read through accessors or straight from the record as
 * the host version allows. Each reference Take locks is given back by Release.
 */
#include <cstdint>

#include "host/entry_points.h"
#include "host/host_version.h"
#include "host/services.h"

void REALGetStringContents::Take(REALstring string) {
  Release();
  if (!string) return;
  const char* bytes = nullptr;
  RBInteger count = 0;
  if (!HostRecordsReadable()) {
    bytes = StringGetCString(string);
    count = HostLenB(string);
    REALLockString(string);
  } else {
    REALLockString(string);
    const auto* record = reinterpret_cast<const REALstringRecord*>(string);
    if (record->bytesMinusOne) bytes = record->bytesMinusOne + 1;
    count = record->length;
  }
  // Set before the check below, so that Release still unlocks a string whose bytes are refused.
  string_ = string;
  // Without bytes, or with a count no caller could index, there is nothing to read.
  if (!bytes || count < 0 || count > INT32_MAX) return;
  bytes_ = reinterpret_cast<const unsigned char*>(bytes);
  count_ = static_cast<int32_t>(count);
}

void REALGetStringContents::Release() {
  if (string_) REALUnlockString(string_);
  string_ = nullptr;
  bytes_ = nullptr;
  count_ = 0;
}
