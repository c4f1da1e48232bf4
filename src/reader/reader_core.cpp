#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/entry_points.h"
#include "host/services.h"
#include "reader/callbacks.h"
#include "reader/chunk_policy.h"
#include "reader/image_data_limit.h"
#include "reader/reader.h"
#include "reader/recovery.h"

namespace {

constexpr size_t kFileBufferSize = 0x100000;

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

bool Init(PNGReader& r, REALobject owner, REALeventHandler error, REALeventHandler warning) {
  memset(&r, 0, sizeof r);
  r.JumpBuffer = calloc(1, sizeof(jmp_buf));
  if (!r.JumpBuffer) return false;
  r.Owner = owner;
  r.ErrorHandler = error;
  r.WarningHandler = warning;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, user_error_fn_reader,
                                           user_warning_fn_reader);
  r.PngRead = png;
  if (!png) return false;
  png_infop info = nullptr;
  if (!Protected(r, [&] {
        ApplyChunkPolicy(png);
        info = png_create_info_struct(png);
      }))
    return false;
  r.PngInfo = info;
  return info != nullptr;
}

void Finish(PNGReader& r) {
  if (r.PngRead) {
    png_structp png = ReadState(r);
    png_infop info = InfoState(r);
    png_destroy_read_struct(&png, &info, nullptr);
    r.PngRead = nullptr;
    r.PngInfo = nullptr;
  }
  CloseFile(r);
  free(r.JumpBuffer);
  r.JumpBuffer = nullptr;
  REALUnlockString(r.DataString);
  r.DataString = nullptr;
  REALUnlockObject(r.Pict);
  r.Pict = nullptr;
  REALUnlockObject(r.Mask);
  r.Mask = nullptr;
  r.Owner = nullptr;
  r.ErrorHandler = nullptr;
  r.WarningHandler = nullptr;
  delete r.DataHolder;
  r.DataHolder = nullptr;
  r.Source = PNGMemorySource{};
  r.SourceOpen = false;
}

// The file replaces whatever source was open before, once it is open itself:
// a file that cannot be opened leaves the earlier source in place.
bool OpenReadFile(PNGReader& r, REALfolderItem file) {
  if (!Usable(r) || !file) return false;
  char* path = UnixFilePath(file);
  if (!path) return false;
  FILE* stream = fopen(path, "rb");
  free(path);
  if (!stream) return false;
  setvbuf(stream, nullptr, _IOFBF, kFileBufferSize);
  // Our stream reader, not libpng's: it bounds the image data after the rows.
  png_structp png = ReadState(r);
  if (!Protected(r, [&] { png_set_read_fn(png, stream, FileReadFunction); })) {
    fclose(stream);
    return false;
  }
  CloseFile(r);
  r.FileStream = stream;
  DropMemorySource(r);
  r.SourceOpen = true;
  return true;
}

// The string is read in place; the record and the holder keep it alive.
// A refused string leaves the earlier source, and the bytes it reads, alone.
bool OpenReadString(PNGReader& r, REALstring data) {
  if (!Usable(r) || !data) return false;
  REALGetStringContents* holder = new (std::nothrow) REALGetStringContents(data);
  if (!holder) return false;
  // At least one byte beyond the 8-byte signature.
  if (!holder->Bytes() || holder->Count() < 9) {
    delete holder;
    return false;
  }
  png_structp png = ReadState(r);
  PNGMemorySource* source = &r.Source;
  if (!Protected(r, [&] { png_set_read_fn(png, source, ReadFunction); })) {
    delete holder;
    return false;
  }
  CloseFile(r);
  REALUnlockString(r.DataString);
  REALLockString(data);
  r.DataString = data;
  delete r.DataHolder;
  r.DataHolder = holder;
  r.Source.DataPosition = 0;
  r.Source.DataBytes = holder->Bytes();
  r.Source.DataLength = holder->Count();
  r.SourceOpen = true;
  return true;
}
