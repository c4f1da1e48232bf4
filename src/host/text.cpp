/*
 * Turns a host string into NUL-terminated UTF-8 in two steps. The constructor only settles which
 * string to hold and whether its bytes are raw; the first GetUTF8 converts and caches. The result
 * may point into the held string, the converted one or the host's data, so all of them live until
 * the destructor.
 */
#include <cstdlib>
#include <cstring>

#include "host/entry_points.h"
#include "host/host_version.h"
#include "host/services.h"

namespace {

// Every empty result points here.
alignas(8) const uint16_t EmptyBufferUInt16[4] = {};
const char* EmptyText() { return reinterpret_cast<const char*>(EmptyBufferUInt16); }

constexpr int64_t kTextMax = 0x7FFFFFFF;

// Bytes and count straight from a string record (hosts before 2016.0).
void RecordBytes(REALstring string, const char** bytes, RBInteger* count) {
  const auto* record = reinterpret_cast<const REALstringRecord*>(string);
  *bytes = record->bytesMinusOne ? record->bytesMinusOne + 1 : nullptr;
  *count = record->length;
}

bool RecordIsUTF8(REALstring string) {
  RBEncoding encoding = reinterpret_cast<const REALstringRecord*>(string)->encoding;
  return encoding == kEncodingASCII || encoding == kEncodingUTF8;
}

}  // namespace

rbText::rbText(REALstring source) {
  utf8_ = EmptyText();
  count_ = 0;
  if (!source) return;
  RBEncoding encoding = 0;
  if (!REALGetStringEncoding(source, &encoding) || encoding != kEncodingNone) {
    REALLockString(source);
    held_ = source;
  } else {
    REALGetStringContents contents(source);
    const unsigned char* bytes = contents.Bytes();
    const int32_t count = contents.Count();
    bool eightBit = false;
    for (int32_t i = 0; bytes && i < count && !eightBit; ++i) eightBit = bytes[i] >= 0x80;
    // Above the size limit held_ stays null, and GetUTF8 then gives the empty text.
    if (count > 0 && eightBit) {
      // Raw 8-bit text is taken as Mac Roman, the host's classic default.
      if (int64_t{count} + 3 < kTextMax) held_ = REALBuildUnicodeString(bytes, count, kEncodingMacRoman);
    } else {
      REALLockString(source);
      held_ = source;
      // Bytes all below 0x80 are already valid UTF-8, so GetUTF8 takes them unconverted.
      raw_ = true;
    }
  }
  // -1 means not converted yet; a null source left above with 0, which GetUTF8 takes as done.
  count_ = -1;
}

rbText::~rbText() {
  REALUnlockString(held_);
  REALUnlockString(converted_);
  if (disposeData_) PluginDisposeStringData(&data_);
  free(copy_);
}

const char* rbText::GetUTF8() {
  if (count_ >= 0) return utf8_;
  // Set first, so that every early return below leaves a cached empty text.
  utf8_ = EmptyText();
  count_ = 0;
  if (!held_) return utf8_;

  const char* bytes = nullptr;
  RBInteger count = 0;
  // Records are read in place only where a host lets them be read.
  const bool accessors = !HostRecordsReadable() || HostAtLeast(kHostVersion10);
  if (raw_) {
    if (accessors) {
      bytes = StringGetCString(held_);
      count = HostLenB(held_);
    } else {
      RecordBytes(held_, &bytes, &count);
    }
  } else if (HostRecordsReadable() && !HostAtLeast(kHostUTF8Always) && RecordIsUTF8(held_)) {
    RecordBytes(held_, &bytes, &count);
  } else if (accessors) {
    if (PluginGetStringData(held_, kEncodingUTF8, &data_)) {
      disposeData_ = true;
      bytes = static_cast<const char*>(data_.data);
      count = data_.length;
    }
  } else {
    converted_ = REALConvertString(held_, kEncodingUTF8);
    if (converted_) RecordBytes(converted_, &bytes, &count);
  }
  // The largest count let through is 2147483643; with the 4 bytes added for a copy it is
  // 2147483647, still within int32_t.
  if (!bytes || count <= 0 || count + 3 >= kTextMax) return utf8_;

  if (bytes[count] == 0) {
    utf8_ = bytes;
  } else {
    // calloc zeroes the extra bytes, which end the text.
    copy_ = static_cast<char*>(calloc(static_cast<size_t>(count) + 4, 1));
    if (!copy_) return utf8_;
    memcpy(copy_, bytes, static_cast<size_t>(count));
    utf8_ = copy_;
  }
  count_ = static_cast<int32_t>(count);
  return utf8_;
}
