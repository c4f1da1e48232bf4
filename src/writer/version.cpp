#include <png.h>

#include <cstring>

#include "host/declarations.h"
#include "host/services.h"

// The banner of the libpng that is linked, not of the headers we were built
// with: png_get_header_ver is compiled into the library.
extern "C" REALstring GetPNGVersion() {
  const char* banner = png_get_header_ver(nullptr);
  if (!banner) return nullptr;
  return REALBuildUnicodeString(banner, static_cast<int64_t>(strlen(banner)), kEncodingASCII);
}
