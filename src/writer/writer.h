// The PNGWriter record and its core operations over libpng's write state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/atomic_file.h"
#include "png/core.h"
#include "png/protected_call.h"
#include "pngzux/abi.h"
#include "writer/encoder_threads.h"

// Bytes libpng has written to an in-memory destination. Plain C storage:
// it is grown from inside libpng's write callback, which may leave by
// longjmp.
struct PNGMemoryData {
  unsigned char* bytes;
  size_t size;
  size_t capacity;
};

struct FastImageData;

struct PNGWriter {
  // Standard properties: the host reads and writes these five in place.
  RBInteger Height;
  RBInteger Width;
  RBInteger bpc;  // bytes per pixel of the rows a picture loader made (the host property "bpc")
  RBInteger Type;
  RBInteger Rowbytes;

  bool PaletteSet;
  int32_t PaletteCount;
  RBColor Palette[256];
  bool AlphasSet;
  int32_t AlphaCount;
  uint8_t Alphas[256];

  FILE* FileStream;
  PNGMemoryData* MemoryData;
  int32_t RowCount;
  uint8_t** Rows;
  REALarrayMemoryBlock RowSource;  // counted

  // ---- Our own state (the host never reads these).
  // Output goes to memory: MemoryData is made anew when Finish took it.
  bool MemoryDestination;
  // The header png_write_info was given: the bounds every later row is
  // checked against.
  bool FrozenInterlaced;
  uint32_t FrozenWidth;
  uint32_t FrozenHeight;
  uint32_t FrozenChannels;
  // Width, Height, Type and BitDepth as WriteInfo found them. The host
  // writes these properties in place, so they cannot refuse a change; the
  // row operations refuse one instead.
  RBInteger InfoWidth;
  RBInteger InfoHeight;
  RBInteger InfoType;
  RBInteger InfoBitDepth;
  // png_write_info wrote a tIME chunk: a later one would be dropped.
  bool TimeWritten;
  // The colour SetBackground was given: WriteInfo turns it into bKGD for
  // the header and palette written, whatever changed since.
  bool BackgroundSet;
  RBColor BackgroundColor;
  // WriteRows switched on libpng's interlace handling: rows are full width.
  bool InterlaceHandling;
  // Bytes the shortest held row has (a block the host cannot measure has
  // none).
  size_t RowLength;
  // Where FileStream's bytes go: a temporary file that replaces the
  // destination once the PNG is complete.
  AtomicFile File;
  // What SetHeader last gave png_set_filter and png_set_compression_level
  // (libpng has no getters): the writer's own compression follows them.
  bool FilterSet;
  bool LevelSet;
  int32_t FilterValue;
  int32_t CompressionLevel;

  // Standard property, read and written by the host in place: threads that
  // compress the image data (0 automatic, 1 the calling thread alone).
  RBInteger Threads;

  // ---- 16-bit rows.
  // Host property: the bit depth SetHeader writes; 0 stands for 8.
  RBInteger BitDepth;
  uint32_t FrozenBitDepth;
  // The writer's own image data path while its threads may run: libpng's
  // error callbacks stop them first (fast_image_data.cpp).
  FastImageData* RunningFast;
  // ---- Animated PNG (SetAnimation, WriteFrame).
  bool Animated;            // declared before WriteInfo
  bool DefaultHidden;       // the IDAT image is no frame; WriteRows writes it
  bool DefaultWritten;      // the hidden default image's rows are out
  uint32_t FramesDeclared;  // the animation's frames, the hidden default image not counted
  uint32_t FramesWritten;
  uint32_t NextSequence;  // of the next fcTL or fdAT the writer writes itself
  void* FramePng;         // an fdAT frame's own write state (frame_image_data.cpp)
  void* FrameInfo;
  PNGMemoryData* FrameStream;
  // ---- cICP, mDCV and cLLI (colour_write.cpp), by HdrChunk: the data of
  // the last Set call, written by WriteInfo before PLTE, one of each.
  bool HdrSet[3];
  uint8_t HdrData[3][24];
  PNGCore Core;
};

// The record whose core libpng's callbacks were given as error pointer.
inline PNGWriter& WriterOf(PNGCore& core) {
  return *reinterpret_cast<PNGWriter*>(reinterpret_cast<char*>(&core) - offsetof(PNGWriter, Core));
}

// Every operation below that calls libpng fails (false) on a record whose
// Init failed or that is already inside an operation (an event handler
// calling back into its own writer: it raises Error, as a row written from
// Progress would land in the middle of the running one). The record's
// address is libpng's error pointer: a record must not move after Init.

// ---- Calls into a busy writer, and what WriteInfo fixed
// True when no operation of the writer is running; otherwise raises Error
// (not from inside the Error handler) and gives false.
bool RefuseBusy(PNGWriter& w);
inline bool Callable(PNGWriter& w) { return RefuseBusy(w) && CanCallLibpng(w.Core); }
// The writer's recovery point: the core's, refusing a busy writer with Error.
template <typename Body>
bool Protected(PNGWriter& w, Body&& body) {
  return RefuseBusy(w) && Protected(w.Core, body);
}
// Raises Error with message through libpng's error path and gives false:
// the refusals of calls that need no libpng call of their own.
bool RefuseWithError(PNGWriter& w, const char* message);
// WriteInfo has begun: the header and the chunks before the image data
// are fixed (they are written, or a failure left them half written).
inline bool InfoFixed(const PNGWriter& w) { return w.Core.Now >= Stage::kInfoStarted; }

// ---- The record (writer.cpp)
// Zeroes the record and makes its jump buffer and libpng states, with these
// owner and handlers (nil on a one-call function's record); false when any
// of them cannot be made: every operation needing libpng then fails.
bool Init(PNGWriter& w, REALobject owner, HandlerLookup handlers);
// Releases everything the record owns and zeroes it: the one reset, for the
// destructor and the one-call functions' records alike.
void Close(PNGWriter& w);
void ReleaseRows(PNGWriter& w);
// The picture loaders' rows: a table of count row pointers, then
// kRowBlockSlots pointers to the blocks of the C allocator that hold the
// rows (null where no band was), each row RowStride bytes apart.
constexpr int32_t kRowBlockSlots = kMaxEncoderThreads;  // the most bands
inline size_t RowStride(size_t rowBytes) { return rowBytes ? (rowBytes + 15) / 16 * 16 : 16; }
// Frees such a table of count rows: its blocks and the table itself.
void FreeRowTable(uint8_t** rows, int32_t count);

// ---- The header (header_write.cpp)
bool SetHeader(PNGWriter& w, bool interlace, RBInteger filter, RBInteger compression);
bool WriteInfo(PNGWriter& w);
// The bit depth SetHeader writes.
inline int HeaderBitDepth(const PNGWriter& w) { return w.BitDepth == 0 ? 8 : static_cast<int>(w.BitDepth); }
// The BitDepth property as SetHeader reads it, uncut: what WriteInfo keeps.
inline RBInteger BitDepthProperty(const PNGWriter& w) { return w.BitDepth == 0 ? 8 : w.BitDepth; }

// ---- Destinations (destination_write.cpp)
// Refused once WriteInfo has run: the rest of the image would go elsewhere.
bool OpenWriteDestination(PNGWriter& w, REALfolderItem file);
// True when a file destination is complete and in place (WriteEnd put
// it there), or there is none; a file not completed is given up, and the
// old file stays. The destination is gone afterwards either way.
bool CloseDestination(PNGWriter& w);
// The file destination once the PNG is complete: its bytes on the disk and
// the file in place of the old one; false when that failed (the old file
// stays). Nothing to do without a file.
bool CommitFileDestination(PNGWriter& w);
// A file destination given up: the old file stays as it was.
void DiscardFileDestination(PNGWriter& w);
inline bool HasDestination(const PNGWriter& w) { return w.FileStream || w.MemoryDestination; }
// Makes the open destination libpng's output again (after the writer's
// own image data path has had libpng write elsewhere).
void InstallDestination(PNGWriter& w);
// Installed whenever no destination is open, so libpng's default stream
// (stdio on a nil FILE) is never written through.
void InstallNoDestination(png_struct* png);
// The in-memory PNG as a host string (null when there is none or it is
// empty); the buffer is dropped once the string is made. Null, with the
// bytes kept, while an image is begun and not ended: no partial PNG.
REALstring TakeMemoryData(PNGWriter& w);

// ---- Rows (rows_write.cpp)
bool WriteRows(PNGWriter& w);
// available: bytes at row, or -1 when not known.
void WriteRow(PNGWriter& w, const void* row, RBInteger available);
// The block's bytes as the next row; its size bounds what libpng may read
// (a block the host cannot measure is refused).
void WriteRow(PNGWriter& w, REALmemoryBlock row);
bool WriteEnd(PNGWriter& w);
// An animation of frames (1 to 2^31 - 1) played plays times (0: forever),
// before WriteInfo. Unless the default image is hidden, the first frame is
// the image (the whole of it, at 0, 0); a hidden one is written with
// WriteRows before the frames. WriteEnd fails unless every frame was written.
bool SetAnimation(PNGWriter& w, RBInteger frames, RBInteger plays, bool defaultImageHidden);
// The rows held (Width by Height, as the picture or rows set them) as the
// next frame at x, y, shown for delay seconds, with its dispose and blend
// ops. The rows have the header's Type and BitDepth.
bool WriteFrame(PNGWriter& w, RBInteger x, RBInteger y, double delay, RBInteger dispose, RBInteger blend);

// ---- The palette (palette_write.cpp); nil arrays give false.
void FillPalette(PNGWriter& w, REALarrayColor colors);
bool SetPaletteData(PNGWriter& w, REALarrayColor colors);
bool SetAlphaData(PNGWriter& w, REALarrayInteger alphas, REALarrayColor colors);
bool SetPalette(PNGWriter& w);
bool SetAlphas(PNGWriter& w);

// ---- Colour (colour_write.cpp)
bool SetGamma(PNGWriter& w, double gamma);
bool SetsRGB(PNGWriter& w, RBInteger intent);
bool SetICCProfile(PNGWriter& w, REALstring name, RBInteger compressionType, REALstring profile);
// After SetHeader: the colour in the header's colour type and bit depth
// (palette images: its index in the palette).
bool SetBackground(PNGWriter& w, RBColor color);
// Inside WriteInfo's recovery point, before png_write_info: the bKGD chunk
// of SetBackground's colour for the header and palette being written; none,
// with a Warning, when the palette no longer holds the colour.
void SettleBackground(PNGWriter& w);
// Before WriteInfo; a call replaces the one before. Code points 0 to 255;
// chromaticities 0 to 1.3107; luminances in cd/m2, 0 to 214748.3647.
bool SetCICP(PNGWriter& w, RBInteger primaries, RBInteger transfer, RBInteger matrix, bool fullRange);
bool SetMasteringDisplay(PNGWriter& w, double redX, double redY, double greenX, double greenY, double blueX,
                         double blueY, double whiteX, double whiteY, double maxLuminance,
                         double minLuminance);
bool SetContentLightLevel(PNGWriter& w, double maxCLL, double maxFALL);
// Inside WriteInfo's recovery point: the chunks set, as unknown chunks
// libpng writes right after IHDR.
void SettleHdrChunks(PNGWriter& w);

// ---- Text (text_write.cpp)
// A tEXt chunk (zTXt when compress) for text that fits Latin-1, an iTXt
// chunk otherwise. Keywords the PNG standard refuses raise Error. Text
// added after WriteInfo goes after the image data.
bool AddText(PNGWriter& w, REALstring key, REALstring value, bool compress);

// ---- Resolution, EXIF and time (metadata_write.cpp)
bool SetResolution(PNGWriter& w, RBInteger horizontal, RBInteger vertical, RBInteger unit);
bool SetExif(PNGWriter& w, REALstring data);
// From "YYYY-MM-DDThh:mm:ssZ"; SetTimeNow takes the clock's UTC time.
bool SetTime(PNGWriter& w, REALstring text);
bool SetTimeNow(PNGWriter& w);

// ---- Pictures (pictures_write.cpp) and memory blocks (memory_block_rows.cpp)
// into rows; a nil picture or array gives false.
bool LoadRGBPictureToRowPointers(PNGWriter& w, REALpicture picture, REALpicture mask);
bool LoadGrayPictureToRowPointers(PNGWriter& w, REALpicture picture, REALpicture mask);
bool LoadPalettePictureToRowPointers(PNGWriter& w, REALpicture picture);
bool LoadRows(PNGWriter& w, REALarrayMemoryBlock rows);
// Looks every borrowed row up again in RowSource just before libpng reads
// them: the program may have resized or replaced blocks, or shrunk the
// array, since SetRows took the addresses. Returns how many leading rows
// still have bytes; Rows holds their current addresses and RowLength the
// shortest of their sizes. RowCount stays the size of the table.
int32_t RefreshBorrowedRows(PNGWriter& w);
