// PNG's two text encodings on the host side. The host's strings carry no
// Latin-1 tag of their own here, so Latin-1 text reaches the host converted
// to UTF-8; UTF-8 text goes through as it is.
#pragma once

#include <cstddef>
#include <string>

#include "pngzux/abi.h"

// Latin-1 bytes as a new host string in UTF-8; null for no bytes.
REALstring BuildLatin1String(const char* bytes, size_t length);
// UTF-8 bytes as a new host string tagged UTF-8, or without an encoding
// when they are not valid UTF-8 (the bytes stay as the file has them).
REALstring BuildUTF8String(const char* bytes, size_t length);

bool IsValidUTF8(const char* bytes, size_t length);
// Latin-1 of UTF-8 text; false when it is not UTF-8 or holds a character
// past U+00FF.
bool UTF8ToLatin1(const char* utf8, size_t length, std::string* latin1);
