// The reader's sources: a file through a stream, or a host string read in
// place, and libpng's read function for each. Both bound the image data read
// after the image (limits_read.cpp) and note each chunk header.
#include <cstdio>
#include <cstring>
#include <new>

#include "host/entry_points.h"
#include "host/messages.h"
#include "host/services.h"
#include "platform/file_buffer.h"
#include "png/protected_call.h"
#include "reader/chunk_headers.h"
#include "reader/limits_read.h"
#include "reader/reader.h"

namespace {

// libpng's own stream reader, with its text, and the bound above.
void FileReadFunction(png_structp png, png_bytep buffer, size_t length) {
  FILE* stream = static_cast<FILE*>(png_get_io_ptr(png));
  if (!stream) png_error(png, libpng_text::kReadError);
  LimitImageDataRead(png, length);
  if (fread(buffer, 1, length, stream) != length) png_error(png, libpng_text::kReadError);
  NoteRead(png, buffer, length);
}

// The in-memory source (the PNGMemorySource of png_get_io_ptr). Data that
// ends inside a request reaches libpng as zero bytes; libpng's own checks
// (chunk lengths, CRCs, the inflate stream) turn that into an error. A
// request that starts past the end is refused as the stream reader refuses a
// short read: otherwise a few bytes declaring a 2 GiB chunk would have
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

void CloseFile(PNGReader& r) {
  if (!r.FileStream) return;
  fclose(r.FileStream);
  r.FileStream = nullptr;
}

void DropMemorySource(PNGReader& r) {
  delete r.DataHolder;
  r.DataHolder = nullptr;
  REALUnlockString(r.DataString);
  r.DataString = nullptr;
  r.Source = PNGMemorySource{};
}

}  // namespace

void ReleaseSources(PNGReader& r) {
  StopFastPath(r);
  CloseFile(r);
  DropMemorySource(r);
}

// The file replaces whatever source was open before, once it is open itself:
// a file that cannot be opened leaves the earlier source in place.
bool OpenReadFile(PNGReader& r, REALfolderItem file) {
  if (!Callable(r) || !file) return false;
  FILE* stream = OpenFolderItem(file, "rb");
  if (!stream) return false;
  setvbuf(stream, nullptr, _IOFBF, kFileBufferSize);
  // Our stream reader, not libpng's: it bounds the image data after the rows.
  png_structp png = Png(r);
  if (!Protected(r, [&] { png_set_read_fn(png, stream, FileReadFunction); })) {
    fclose(stream);
    return false;
  }
  StopFastPath(r);
  r.ImageDataCounted = false;
  CloseFile(r);
  r.FileStream = stream;
  DropMemorySource(r);
  Advance(r.Core, Stage::kSourceOpen);
  return true;
}

// The string is read in place; the record and the holder keep it alive.
// A refused string leaves the earlier source, and the bytes it reads, alone.
bool OpenReadString(PNGReader& r, REALstring data) {
  if (!Callable(r) || !data) return false;
  REALGetStringContents* holder = new (std::nothrow) REALGetStringContents(data);
  if (!holder) return false;
  // At least one byte beyond the 8-byte signature.
  if (!holder->Bytes() || holder->Count() < 9) {
    delete holder;
    return false;
  }
  png_structp png = Png(r);
  PNGMemorySource* source = &r.Source;
  if (!Protected(r, [&] { png_set_read_fn(png, source, ReadFunction); })) {
    delete holder;
    return false;
  }
  StopFastPath(r);
  r.ImageDataCounted = false;
  CloseFile(r);
  REALUnlockString(r.DataString);
  REALLockString(data);
  r.DataString = data;
  delete r.DataHolder;
  r.DataHolder = holder;
  r.Source.DataPosition = 0;
  r.Source.DataBytes = holder->Bytes();
  r.Source.DataLength = holder->Count();
  Advance(r.Core, Stage::kSourceOpen);
  return true;
}

void ReadSourceFromStart(PNGReader& r) {
  png_structp png = Png(r);
  if (r.FileStream) {
    // Opened at its first byte.
    fseek(r.FileStream, 0, SEEK_SET);
    clearerr(r.FileStream);
    png_set_read_fn(png, r.FileStream, FileReadFunction);
  } else {
    r.Source.DataPosition = 0;
    png_set_read_fn(png, &r.Source, ReadFunction);
  }
}
