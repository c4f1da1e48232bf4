#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/entry_points.h"
#include "platform/file_buffer.h"
#include "host/services.h"
#include "reader/callbacks.h"
#include "reader/chunks_read.h"
#include "reader/image_data_limit.h"
#include "reader/reader.h"
#include "reader/recovery.h"

namespace {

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
  r = PNGReader{};
  r.MaxChunk = kMaxChunkBytes;
  r.Budget.total = kMaxMetadataBytes;
  if (!InitCore(r.Core, owner, error, warning)) return false;
  r.Core.ErrorIsFinal = true;
  png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &r.Core, CoreErrorCallback,
                                             CoreWarningCallback, &r, BudgetMalloc, BudgetFree);
  r.Core.Png = png;
  if (!png) return false;
  // libpng 1.6 answers a failed allocation here with null, not an error.
  r.Core.Info = png_create_info_struct(png);
  if (!r.Core.Info) return false;
  return Protected(r, [png] { ApplyChunkPolicy(png); });
}

void Finish(PNGReader& r) {
  ReleaseCore(r.Core, true);
  CloseFile(r);
  DropMemorySource(r);
  REALUnlockObject(r.Pict);
  REALUnlockObject(r.Mask);
  r = PNGReader{};
}

void TakePictures(PNGReader& r, REALpicture* picture, REALpicture* mask) {
  *picture = r.Pict;
  *mask = r.Mask;
  r.Pict = nullptr;
  r.Mask = nullptr;
}

bool OpenRead(PNGReader& r, REALfolderItem file, REALstring data) {
  if (data && OpenReadString(r, data)) return true;
  return file && OpenReadFile(r, file);
}

void ReadImageEnd(PNGReader& r) {
  png_structp png = ReadState(r);
  png_infop info = InfoState(r);
  r.Core.Now = Stage::kTail;
  if (Protected(r, [png, info] { png_read_end(png, info); })) r.Core.Now = Stage::kEnded;
}

// The file replaces whatever source was open before, once it is open itself:
// a file that cannot be opened leaves the earlier source in place.
bool OpenReadFile(PNGReader& r, REALfolderItem file) {
  if (!Usable(r) || !file) return false;
  FILE* stream = OpenFolderItem(file, "rb");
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
  Advance(r.Core, Stage::kSourceOpen);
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
  Advance(r.Core, Stage::kSourceOpen);
  return true;
}
