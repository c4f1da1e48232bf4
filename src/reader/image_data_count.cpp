#include "reader/image_data_count.h"

#include <png.h>

#include <cstdio>

#include "host/checked_size.h"
#include "png/chunks.h"
#include "png/protected_call.h"
#include "reader/image_data_bound.h"
#include "reader/reader.h"

namespace {

// A string is read in place: the chunks are walked in its bytes, from the
// first IDAT's data at `at`.
uint64_t InMemory(const PNGMemorySource& source, int64_t at, uint32_t length) {
  const int64_t end = source.DataLength;
  uint64_t total = 0;
  for (;;) {
    const int64_t left = end > at ? end - at : 0;
    if (int64_t(length) > left) return total + uint64_t(left);
    total += length;
    // Its CRC, then the next header.
    const int64_t next = at + int64_t(length) + 4;
    if (end - next < 8 || ReadBigEndian32(source.DataBytes + next + 4) != kIDAT) return total;
    length = ReadBigEndian32(source.DataBytes + next);
    at = next + 8;
  }
}

// Bytes there are from here on, up to length.
uint64_t BytesPresent(FILE* stream, uint32_t length) {
  unsigned char buffer[64 * 1024];
  uint64_t present = 0;
  while (present < length) {
    size_t want = length - present < sizeof buffer ? size_t(length - present) : sizeof buffer;
    size_t got = fread(buffer, 1, want, stream);
    present += got;
    if (got < want) break;
  }
  return present;
}

// A file is walked by its chunk headers, seeking over their data (a chunk's
// length fits a long on every platform), and put back where it was.
uint64_t InFile(FILE* stream, uint32_t length) {
  fpos_t start;
  if (fgetpos(stream, &start) != 0) return UINT64_MAX;  // cannot tell: no bound
  uint64_t total = 0;
  for (;;) {
    fpos_t data;
    if (fgetpos(stream, &data) != 0) break;
    unsigned char next[12];  // the CRC, then the next header
    size_t got = fseek(stream, long(length), SEEK_CUR) == 0 ? fread(next, 1, sizeof next, stream) : 0;
    if (got == 0) {
      // The data run past the end of the file: what is there.
      if (fsetpos(stream, &data) == 0) total += BytesPresent(stream, length);
      break;
    }
    total += length;
    if (got < sizeof next || ReadBigEndian32(next + 8) != kIDAT) break;
    length = ReadBigEndian32(next + 4);
  }
  fsetpos(stream, &start);
  clearerr(stream);
  return total;
}

// From the signature on, chunk by chunk as libpng reads them, to the first
// IDAT chunk; no bound when there is none.
uint64_t MemoryFromStart(const PNGMemorySource& source) {
  const int64_t end = source.DataLength;
  int64_t at = 8;
  while (end - at >= 8) {
    const uint32_t length = ReadBigEndian32(source.DataBytes + at);
    if (ReadBigEndian32(source.DataBytes + at + 4) == kIDAT) return InMemory(source, at + 8, length);
    at += 12 + int64_t(length);
  }
  return UINT64_MAX;
}

uint64_t FileFromStart(FILE* stream) {
  fpos_t start;
  if (fgetpos(stream, &start) != 0) return UINT64_MAX;
  uint64_t total = UINT64_MAX;
  unsigned char header[8];
  if (fseek(stream, 8, SEEK_CUR) == 0) {
    while (fread(header, 1, sizeof header, stream) == sizeof header) {
      const uint32_t length = ReadBigEndian32(header);
      if (ReadBigEndian32(header + 4) == kIDAT) {
        total = InFile(stream, length);
        break;
      }
      // The data, then the CRC: two seeks, as a chunk's length alone fits a long.
      if (fseek(stream, long(length), SEEK_CUR) != 0 || fseek(stream, 4, SEEK_CUR) != 0) break;
    }
  }
  fsetpos(stream, &start);
  clearerr(stream);
  return total;
}

}  // namespace

uint64_t ImageDataInSource(PNGReader& r) {
  if (r.ImageDataCounted) return r.ImageDataBytes;
  if (r.ChunkType != kIDAT) return UINT64_MAX;  // not where ApplyOptions leaves it: no bound
  if (r.FileStream) return InFile(r.FileStream, r.ChunkLength);
  if (r.Source.DataBytes) return InMemory(r.Source, r.Source.DataPosition, r.ChunkLength);
  return 0;
}

void CountImageDataFromStart(PNGReader& r) {
  r.ImageDataCounted = true;
  if (r.FileStream) {
    r.ImageDataBytes = FileFromStart(r.FileStream);
  } else if (r.Source.DataBytes) {
    r.ImageDataBytes = MemoryFromStart(r.Source);
  } else {
    r.ImageDataBytes = 0;
  }
}

uint32_t RowsTheDataCanHold(PNGReader& r) {
  png_structp png = Png(r);
  png_infop info = Info(r);
  const uint32_t width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  const int depth = r.FileBitDepth, type = r.FileColorType;
  const uint64_t most = MostInflated(ImageDataInSource(r));
  if (FilteredImageBytes(width, height, depth, type, interlaced) <= most) return height;
  const uint64_t row = FilteredImageBytes(width, 1, depth, type, false);
  if (interlaced || row == 0) return 0;
  return static_cast<uint32_t>(most / row);
}
