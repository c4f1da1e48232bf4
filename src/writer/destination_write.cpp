#include <png.h>

#include <cstdio>
#include <cstdlib>

#include "host/messages.h"
#include "host/services.h"
#include "platform/file_buffer.h"
#include "png/protected_call.h"
#include "writer/memory_destination.h"
#include "writer/writer.h"

namespace {

void RefuseWriteFunction(png_structp png, png_bytep, size_t) { png_error(png, msg::kNoDestination); }

// Closes a file destination and drops a memory one: afterwards nothing
// reaches libpng's output until a destination is opened again.
void EndDestination(PNGWriter& w) {
  CloseDestination(w);
  w.MemoryDestination = false;
  InstallNoDestination(Png(w));
}

}  // namespace

void InstallNoDestination(png_structp png) {
  if (png) png_set_write_fn(png, nullptr, RefuseWriteFunction, FlushFunction);
}

bool OpenWriteDestination(PNGWriter& w, REALfolderItem file) {
  if (!Callable(w)) return false;
  // The signature and the header went to the destination open now; the
  // rest of the image must follow them there.
  if (w.Core.Now >= Stage::kInfoStarted) {
    return Protected(w, [&r = w] {
      png_error(Png(r), msg::kDestinationFixed);
      return false;
    });
  }
  // Output goes to the destination opened last; the earlier one is closed
  // first, also when this open fails, so no stream is left open unowned.
  EndDestination(w);
  return Protected(w, [&r = w, file] {
    png_structp png = Png(r);
    if (file) {
      char* path = FolderItemPath(file);
      if (!path) return false;
      // Nothing is truncated now: the bytes go to a file beside it.
      FILE* stream = OpenAtomicFile(r.File, path);
      free(path);
      if (!stream) return false;
      setvbuf(stream, nullptr, _IOFBF, kFileBufferSize);
      r.FileStream = stream;
      // libpng's standard stream writer and flush on this stream (what
      // png_init_io gives a new write state; ours held the refusing writer).
      png_set_write_fn(png, stream, nullptr, nullptr);
      return true;
    }
    r.MemoryData = NewMemoryData(kMemoryDataReserve);
    if (!r.MemoryData) {
      RaiseOutOfMemory(msg::kNoDataBuffer);
      return false;
    }
    r.MemoryDestination = true;
    png_set_write_fn(png, &r, WriteFunction, FlushFunction);
    return true;
  });
}

// The write functions OpenWriteDestination installs, for the destination
// open now.
void InstallDestination(PNGWriter& w) {
  png_structp png = Png(w);
  if (!png) return;
  if (w.FileStream) {
    png_set_write_fn(png, w.FileStream, nullptr, nullptr);
  } else if (w.MemoryDestination) {
    png_set_write_fn(png, &w, WriteFunction, FlushFunction);
  } else {
    InstallNoDestination(png);
  }
}

bool CommitFileDestination(PNGWriter& w) {
  if (!w.FileStream) return true;
  FILE* stream = w.FileStream;
  w.FileStream = nullptr;
  // libpng still holds the closed stream as its I/O pointer.
  InstallNoDestination(Png(w));
  return CommitAtomicFile(w.File, stream);
}

void DiscardFileDestination(PNGWriter& w) {
  if (!w.FileStream) return;
  FILE* stream = w.FileStream;
  w.FileStream = nullptr;
  InstallNoDestination(Png(w));
  DiscardAtomicFile(w.File, stream);
}

// A file closed before WriteEnd completed the PNG is not a PNG: it never
// takes the destination's place (WriteEnd put a complete one there).
bool CloseDestination(PNGWriter& w) {
  if (w.Core.Busy) return false;
  bool written = !w.FileStream;
  DiscardFileDestination(w);
  if (w.MemoryData) {
    FreeMemoryData(w.MemoryData);
    w.MemoryData = nullptr;
  }
  return written;
}

REALstring TakeMemoryData(PNGWriter& w) {
  if (!w.MemoryData || w.Core.Busy) return nullptr;
  // Begun and not ended: the bytes stay for the Finish after WriteEnd.
  if (w.Core.Now >= Stage::kInfoStarted && w.Core.Now != Stage::kEnded) return nullptr;
  REALstring data = nullptr;
  if (w.MemoryData->size > 0) {
    data =
        REALBuildUnicodeString(w.MemoryData->bytes, static_cast<int64_t>(w.MemoryData->size), kEncodingNone);
    // The host could not make the string: the bytes stay for another Finish.
    if (!data) return nullptr;
  }
  FreeMemoryData(w.MemoryData);
  w.MemoryData = nullptr;
  return data;
}
