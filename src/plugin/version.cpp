#include <png.h>

#include <cstring>

#include "host/services.h"
#include "plugin/registry.h"

// The banner of the libpng that is linked, not of the headers we were built
// with: " libpng version 1.6.39 - November 20, 2022" and one line feed.
// png_get_header_version is compiled into the library; it appends a second
// line feed, which is not part of the banner.
REALstring GetPNGVersion() {
  const char* banner = png_get_header_version(nullptr);
  if (!banner) return nullptr;
  const char* end = strchr(banner, '\n');
  size_t length = end ? static_cast<size_t>(end - banner) + 1 : strlen(banner);
  return REALBuildUnicodeString(banner, static_cast<int64_t>(length), kEncodingASCII);
}
