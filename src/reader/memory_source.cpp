#include <cstring>

#include "host/messages.h"
#include "reader/callbacks.h"
#include "reader/chunk_headers.h"
#include "reader/image_data_limit.h"
#include "reader/reader.h"

// Data that ends inside a request reaches libpng as zero bytes; libpng's own
// checks (chunk lengths, CRCs, the inflate stream) turn that into an error.
// A request that starts past the end is refused as the stream reader refuses
// a short read: otherwise a few bytes declaring a 2 GiB chunk would have
// libpng read and check 2 GiB of zeros.
void ReadFunction(png_structp png, png_bytep buffer, size_t length) {
  PNGMemorySource* source = static_cast<PNGMemorySource*>(png_get_io_ptr(png));
  if (!source || !buffer) return;
  LimitImageDataRead(png, length);
  size_t copied = 0;
  int64_t remaining = static_cast<int64_t>(source->DataLength) - source->DataPosition;
  if (remaining <= 0 && length > 0) png_error(png, libpng_text::kReadError);
  if (source->DataBytes && remaining > 0) {
    copied = static_cast<uint64_t>(remaining) < length ? static_cast<size_t>(remaining) : length;
    memcpy(buffer, source->DataBytes + source->DataPosition, copied);
    source->DataPosition += static_cast<int32_t>(copied);
  }
  if (copied < length) memset(buffer + copied, 0, length - copied);
  NoteRead(png, buffer, length);
}
