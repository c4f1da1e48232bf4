// The PNGWriter record and its core operations over libpng's write state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "host/abi.h"
#include "host/progress.h"

// Bytes libpng has written to an in-memory destination. Plain C storage:
// it is grown from inside libpng's write callback, which may leave by
// longjmp.
struct PNGMemoryData {
  unsigned char* bytes;
  size_t size;
  size_t capacity;
};

struct PNGWriter {
  // Standard properties: the host reads and writes these five in place.
  RBInteger Height;
  RBInteger Width;
  RBInteger bpc;
  RBInteger Type;
  RBInteger Rowbytes;

  bool PaletteSet;
  int32_t PaletteCount;
  RBColor Palette[256];
  bool AlphasSet;
  int32_t AlphaCount;
  uint8_t Alphas[256];

  void* PngWrite;       // png_structp
  void* PngInfo;        // png_infop
  void* JumpBuffer;     // jmp_buf, heap, zero-filled
  FILE* FileStream;
  PNGMemoryData* MemoryData;
  int32_t RowCount;
  uint8_t** Rows;
  REALeventHandler ErrorHandler;
  REALeventHandler WarningHandler;
  REALobject Owner;          // not counted
  REALarrayMemoryBlock RowSource;  // counted

  // ---- Guards of our own (the host never reads these).
  // Output goes to memory: MemoryData is made anew when Finish took it.
  bool MemoryDestination;
  // A libpng operation is running; event handlers that call back into the
  // writer must not move the recovery point, the destination or the rows.
  bool Busy;
  // png_write_info was entered (once only) with this header: the bounds
  // every later row is checked against.
  bool HeaderFrozen;
  bool FrozenInterlaced;
  uint32_t FrozenWidth;
  uint32_t FrozenHeight;
  uint32_t FrozenChannels;
  // WriteInfo succeeded; rows may follow.
  bool InfoWritten;
  // WriteRows switched on libpng's interlace handling: rows are full width.
  bool InterlaceHandling;
  // WriteEnd succeeded: the destination holds a complete PNG.
  bool Ended;
  // libpng stopped with an error while writing image data: its row state
  // is broken (starting the rows again would lose its row buffers).
  bool ImageDataFailed;
  // Bytes each held row has (SIZE_MAX when the host cannot tell).
  size_t RowLength;

  // ---- 16-bit rows, metadata chunks and progress (chunks_*.cpp,
  // text_chunks.cpp, progress_write.cpp).
  // Host property: the bit depth SetHeader writes; 0 stands for 8.
  RBInteger BitDepth;
  uint32_t FrozenBitDepth;
  REALprogressHandler ProgressHandler;
  ProgressCounter Progress;
};

// ---- Core (writer_core.cpp, destination.cpp, error_callbacks.cpp)

// Jump buffer, write and info states with the record as error pointer, on a
// zeroed record; false (nothing made) when any of them cannot be made.
bool CreateWriteStruct(PNGWriter& w);
bool SetHeader(PNGWriter& w, signed char interlace, RBInteger filter, RBInteger compression);
bool OpenWriteDestination(PNGWriter& w, REALfolderItem file);
void CloseDestination(PNGWriter& w);
bool WriteInfo(PNGWriter& w);
bool WriteRows(PNGWriter& w);
bool WriteEnd(PNGWriter& w);
// available: bytes at row, or -1 when not known.
void WriteRow(PNGWriter& w, const void* row, RBInteger available);
void Close(PNGWriter& w);
void ReleaseRows(PNGWriter& w);
// The in-memory PNG as a host string (null when there is none or it is
// empty); the buffer is dropped once the string is made.
REALstring TakeMemoryData(PNGWriter& w);

// ---- Colour and metadata (metadata.cpp)

void FillPalette(PNGWriter& w, REALarrayColor colors);
bool SetPaletteData(PNGWriter& w, REALarrayColor colors);
bool SetAlphaData(PNGWriter& w, REALarrayInteger alphas, REALarrayColor colors);
bool SetPalette(PNGWriter& w);
bool SetAlphas(PNGWriter& w);
bool SetGamma(PNGWriter& w, double gamma);
bool SetsRGB(PNGWriter& w, RBInteger intent);
bool SetICCProfile(PNGWriter& w, REALstring name, RBInteger compressionType, REALstring profile);
bool SetResolution(PNGWriter& w, RBInteger horizontal, RBInteger vertical, RBInteger unit);

// ---- Text, EXIF, time and background (text_chunks.cpp, metadata_chunks.cpp)

// A tEXt chunk (zTXt when compress) for text that fits Latin-1, an iTXt
// chunk otherwise. Keywords the PNG standard refuses raise Error. Text
// added after WriteInfo goes after the image data.
bool AddText(PNGWriter& w, REALstring key, REALstring value, bool compress);
bool SetExif(PNGWriter& w, REALstring data);
// From "YYYY-MM-DDThh:mm:ssZ"; SetTimeNow takes the clock's UTC time.
bool SetTime(PNGWriter& w, REALstring text);
bool SetTimeNow(PNGWriter& w);
// After SetHeader: the colour in the header's colour type and bit depth
// (palette images: its index in the palette).
bool SetBackground(PNGWriter& w, RBColor color);

// ---- Progress (progress_write.cpp)
void InstallWriteProgress(PNGWriter& w, REALprogressHandler handler);

// The bit depth SetHeader writes.
inline int HeaderBitDepth(const PNGWriter& w) { return w.BitDepth == 0 ? 8 : static_cast<int>(w.BitDepth); }

// ---- Pictures and memory blocks into rows (picture_rows.cpp, memory_block_rows.cpp)

bool LoadRGBPictureToRowPointers(PNGWriter& w, REALpicture picture, REALpicture mask);
bool LoadGrayPictureToRowPointers(PNGWriter& w, REALpicture picture, REALpicture mask);
bool LoadPalettePictureToRowPointers(PNGWriter& w, REALpicture picture);
bool LoadRows(PNGWriter& w, REALarrayMemoryBlock rows);
