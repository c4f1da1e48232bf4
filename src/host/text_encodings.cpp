/*
 * Moves text between PNG's Latin-1 and UTF-8 and the host's strings. SequenceLength is the one
 * decoder: IsValidUTF8 and UTF8ToLatin1 both step through the text by the length it returns and
 * stop at the first 0. The two Build functions make their strings through REALBuildUnicodeString,
 * so a null result can mean no bytes or a failed build.
 */
#include "host/text_encodings.h"

#include <cstdint>

#include "host/services.h"

namespace {

// Length of the UTF-8 sequence at bytes[i], 0 when it is malformed
// (overlong forms, surrogates and code points past U+10FFFF included).
size_t SequenceLength(const unsigned char* bytes, size_t i, size_t length, uint32_t* code) {
  unsigned char lead = bytes[i];
  if (lead < 0x80) {
    *code = lead;
    return 1;
  }
  size_t count;
  uint32_t value, minimum;
  // The lead byte's high bits give the length and its low bits the first part of the value.
  // minimum is the smallest code point that needs this many bytes, so C0 80, which decodes to 0,
  // is refused.
  if ((lead & 0xE0) == 0xC0) {
    count = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    count = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    count = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  // Comparing what is left, rather than i + count, cannot overflow; both callers keep i below
  // length.
  if (length - i < count) return 0;
  for (size_t k = 1; k < count; ++k) {
    unsigned char next = bytes[i + k];
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *code = value;
  return count;
}

}  // namespace

bool IsValidUTF8(const char* text, size_t length) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  for (size_t i = 0; i < length;) {
    uint32_t code;
    size_t n = SequenceLength(bytes, i, length, &code);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// On false, latin1 may still hold the characters converted before the failure.
bool UTF8ToLatin1(const char* text, size_t length, std::string* latin1) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  try {
    latin1->clear();
    latin1->reserve(length);
    for (size_t i = 0; i < length;) {
      uint32_t code;
      size_t n = SequenceLength(bytes, i, length, &code);
      if (n == 0 || code > 0xFF) return false;
      latin1->push_back(static_cast<char>(code));
      i += n;
    }
  } catch (...) {  // nothing thrown may reach the host
    return false;
  }
  return true;
}

REALstring BuildLatin1String(const char* text, size_t length) {
  if (!text || length == 0) return nullptr;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  std::string utf8;
  try {
    utf8.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
      unsigned char c = bytes[i];
      if (c < 0x80) {
        utf8.push_back(static_cast<char>(c));
      } else {
        // Two bytes cover 80 to FF: E9 becomes C3 (from its top two bits) and A9 (from its low
        // six).
        utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
        utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      }
    }
  } catch (...) {  // nothing thrown may reach the host
    return nullptr;
  }
  return REALBuildUnicodeString(utf8.data(), static_cast<int64_t>(utf8.size()), kEncodingUTF8);
}

REALstring BuildUTF8String(const char* text, size_t length) {
  if (!text || length == 0) return nullptr;
  RBEncoding encoding = IsValidUTF8(text, length) ? kEncodingUTF8 : kEncodingNone;
  return REALBuildUnicodeString(text, static_cast<int64_t>(length), encoding);
}
