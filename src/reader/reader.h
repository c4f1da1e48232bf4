// The PNGReader record and its core operations over libpng's read state.
#pragma once

#include <cstdint>
#include <cstdio>

#include "host/abi.h"
#include "host/progress.h"

class REALGetStringContents;

// In-memory source handed to libpng as its I/O pointer.
struct PNGMemorySource {
  int32_t DataLength;
  int32_t DataPosition;
  const unsigned char* DataBytes;
};

struct PNGReader {
  // Standard properties: the host reads and writes these in place.
  RBInteger InterlaceType;
  RBInteger ColorType;
  RBInteger BitDepth;
  RBInteger Interlacing;
  RBInteger Height;
  RBInteger Width;

  void* PngRead;    // png_structp
  void* PngInfo;    // png_infop
  void* JumpBuffer; // jmp_buf, heap, zero-filled
  FILE* FileStream;
  REALGetStringContents* DataHolder;
  REALstring DataString;  // counted
  REALpicture Mask;       // counted
  REALpicture Pict;       // counted
  bool SwapRB;
  bool AllowDamaged;
  REALeventHandler ErrorHandler;
  REALeventHandler WarningHandler;
  REALobject Owner;  // not counted
  PNGMemorySource Source;

  // Private state, after everything the host or the layout knows about.
  bool SourceOpen;    // libpng has a source to read from
  bool OptionsTried;  // png_read_info ran (or started): never again
  bool HeaderRead;    // ApplyOptions succeeded; the Decoded* fields hold
  bool Broken;        // libpng reported an error: its state is not reused
  bool Armed;         // a recovery point is live in JumpBuffer
  uint8_t DecodedColorType;  // 2 or 6, as libpng delivers rows
  uint8_t DecodedPasses;     // 1 or 7
  uint64_t RowsRead;         // rows handed out of libpng, all passes

  // Metadata, 16-bit rows, limits and progress (metadata_read.cpp,
  // reader_limits.cpp, progress_read.cpp).
  bool Keep16Bit;        // host property: ApplyOptions keeps 16-bit samples
  bool Decoded16;        // ApplyOptions fixed 8 bytes a pixel
  bool EndRead;          // png_read_end ran: the chunks after the image are in
  bool Cancelled;        // a Progress handler stopped the running operation
  uint8_t FileColorType; // the header's, before any transformation
  uint8_t FileBitDepth;
  const char* LimitWarning;  // libpng's text of a user limit it just hit
  bool ChunkLimitSet;        // MaxChunkBytes was set: a chunk past it fails the call
  REALprogressHandler ProgressHandler;
  ProgressCounter Progress;
};

// The instance data of PNGReaderZUX.
struct PNGReaderInstance {
  REALstring SourceData;     // counted
  REALfolderItem SourceFile; // counted
  PNGReader Reader;
};

// Every operation below that reads through libpng fails (false, 0 or null)
// on a record whose Init failed, that has no source or no header where it
// needs one, whose libpng state reported an error before, or that is already
// inside an operation (an event handler calling back into its own reader).
// Sizes come from libpng's info, never from the header properties, which
// the host program may overwrite. The record's address is libpng's error
// pointer: a record must not move after Init.
bool Init(PNGReader& r, REALobject owner, REALeventHandler error, REALeventHandler warning);
void Finish(PNGReader& r);
bool OpenReadFile(PNGReader& r, REALfolderItem file);
bool OpenReadString(PNGReader& r, REALstring data);

bool ApplyOptions(PNGReader& r, double gamma, double screenGamma);
bool ReadsRGBTag(PNGReader& r, RBInteger* intent);
bool ReadICCProfile(PNGReader& r, REALstring* name, RBInteger* compression, REALstring* profile);

// Decoders; each is true exactly when Pict is set at its end.
bool ReadRGBbyRow(PNGReader& r);
bool ReadRGBbyBlock(PNGReader& r);
bool ReadRGBAbyRow(PNGReader& r);
bool ReadRGBAbyBlock(PNGReader& r);
bool ReadPicture(PNGReader& r);  // dispatches on ColorType and Interlacing

RBInteger GetRowBytes(PNGReader& r);
REALmemoryBlock ReadRow(PNGReader& r);
bool ReadRow(PNGReader& r, REALmemoryBlock block);
bool ReadRowMaskOnly(PNGReader& r, REALmemoryBlock block);
bool ReadRowAlphaOnly(PNGReader& r, REALmemoryBlock block);

// CgBI: converts the data into a standard PNG string (one reference for the
// caller), or null when it cannot.
REALstring ConvertCgBI(REALstring data);
