// The PNGReader record and its core operations over libpng's read state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <type_traits>

#include "pngzux/abi.h"
#include "host/progress.h"
#include "png/core.h"
#include "reader/metadata_budget.h"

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

  // Where libpng's states were kept once; the words keep Mask and Pict at
  // their offsets.
  void* Unused[3];
  FILE* FileStream;
  REALGetStringContents* DataHolder;
  REALstring DataString;  // counted
  REALpicture Mask;       // counted
  REALpicture Pict;       // counted
  bool SwapRB;
  bool AllowDamaged;
  PNGMemorySource Source;

  // Private state, after everything the host or the layout knows about.
  // ApplyOptions succeeded exactly when DecodedColorType is set.
  uint8_t DecodedColorType;  // 2 or 6, as libpng delivers rows
  uint8_t DecodedPasses;     // 1 or 7
  uint64_t RowsRead;         // rows handed out of libpng, all passes
  uint64_t ImageDataAfterImage;  // image data bytes read after the last row

  // Metadata, 16-bit rows, limits and progress (metadata_read.cpp,
  // reader_limits.cpp, progress_read.cpp).
  bool Keep16Bit;        // host property: ApplyOptions keeps 16-bit samples
  bool Decoded16;        // ApplyOptions fixed 8 bytes a pixel
  bool Cancelled;        // a Progress handler stopped the running operation
  uint8_t FileColorType; // the header's, before any transformation
  uint8_t FileBitDepth;
  const char* LimitWarning;  // libpng's text of a user limit it just hit
  REALprogressHandler ProgressHandler;
  ProgressCounter Progress;

  // The chunk libpng is reading, as its header gave it (chunk_headers.cpp).
  uint32_t ChunkType;
  uint32_t ChunkLength;
  bool SeenImageData;     // an IDAT header has been read
  bool sRGBBefore;        // libpng had an sRGB colour space when this chunk began
  bool sRGBFromChunk;     // the file's own sRGB chunk gave libpng its sRGB colour space
  bool ReportsMetadata;   // libpng reads text and eXIf for this reader
  uint64_t MaxChunk;      // MaxChunkBytes
  MetadataBudget Budget;  // MaxMetadataBytes and what the chunks cost so far
  uint32_t PictureRows;   // rows of the pictures ReadPicture made
  char Message[96];       // an Error text made for this reader
  PNGCore Core;
};

// The reader whose Core this is (libpng's error pointer is the core), or
// null for null.
static_assert(std::is_standard_layout<PNGReader>::value, "the core's reader is found by offset");
inline PNGReader* ReaderOfCore(PNGCore* core) {
  return core ? reinterpret_cast<PNGReader*>(reinterpret_cast<char*>(core) - offsetof(PNGReader, Core)) : nullptr;
}

// Every operation below that reads through libpng fails (false, 0 or null)
// on a record whose Init failed, that has no source or no header where it
// needs one, whose libpng state reported an error before, or that is already
// inside an operation (an event handler calling back into its own reader).
// Sizes come from libpng's info, never from the header properties, which
// the host program may overwrite. The record's address is libpng's error
// pointer: a record must not move after Init.
bool Init(PNGReader& r, REALobject owner, REALeventHandler error, REALeventHandler warning);
// Releases everything the record owns and zeroes it: the one reset, for the
// destructor and the one-call functions' records alike.
void Finish(PNGReader& r);
bool OpenReadFile(PNGReader& r, REALfolderItem file);
bool OpenReadString(PNGReader& r, REALstring data);
// The string first; the file when the string is missing or refused.
bool OpenRead(PNGReader& r, REALfolderItem file, REALstring data);
// Hands the decoded picture and mask (nil when there is none) to the
// caller, with their references.
void TakePictures(PNGReader& r, REALpicture* picture, REALpicture* mask);

bool ApplyOptions(PNGReader& r, double gamma, double screenGamma);
bool ReadsRGBTag(PNGReader& r, RBInteger* intent);
bool ReadICCProfile(PNGReader& r, REALstring* name, RBInteger* compression, REALstring* profile);

// Decoders; each is true exactly when Pict is set at its end.
bool ReadRGBbyRow(PNGReader& r);
bool ReadRGBbyBlock(PNGReader& r);
bool ReadRGBAbyRow(PNGReader& r);
bool ReadRGBAbyBlock(PNGReader& r);
// Dispatches on ColorType and Interlacing. The image data are counted
// first: an image they cannot fill is refused before any picture is made
// (with AllowDamaged, the pictures are as tall as the rows they can hold:
// PictureRows).
bool ReadPicture(PNGReader& r);
// One picture showing Pict with Mask as its mask (or Pict itself, with a
// reference for the caller); nil before ReadPicture.
REALpicture CombinePictureWithMask(PNGReader& r);

// Once the last row is out, png_read_end reads what follows the image so its
// end checks run; anything wrong there is a Warning, and the image stands.
RBInteger GetRowBytes(PNGReader& r);
REALmemoryBlock ReadNewRow(PNGReader& r);
bool ReadRow(PNGReader& r, REALmemoryBlock block);
bool ReadRowMaskOnly(PNGReader& r, REALmemoryBlock block);
bool ReadRowAlphaOnly(PNGReader& r, REALmemoryBlock block);
