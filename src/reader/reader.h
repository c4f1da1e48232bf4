// The PNGReader record and every operation on it, grouped by the file that
// holds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <type_traits>

#include "picture/resolution.h"
#include "png/core.h"
#include "pngzux/abi.h"
#include "reader/frame_canvas.h"
#include "reader/metadata_budget.h"

class REALGetStringContents;
class FastDecode;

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
  uint8_t DecodedColorType;      // 2 or 6, as libpng delivers rows
  uint8_t DecodedPasses;         // 1 or 7
  uint64_t RowsRead;             // rows handed out of libpng, all passes
  uint64_t ImageDataAfterImage;  // image data bytes read after the last row

  // Metadata, 16-bit rows and limits (metadata_read.cpp, limits_read.cpp).
  bool Keep16Bit;         // host property: ApplyOptions keeps 16-bit samples
  bool Decoded16;         // ApplyOptions fixed 8 bytes a pixel
  uint8_t FileColorType;  // the header's, before any transformation
  uint8_t FileBitDepth;
  const char* LimitWarning;  // libpng's text of a user limit it just hit

  // The fast decode path (fast_read.cpp).
  RBInteger Threads;  // host property: 0 automatic, 1 the calling thread alone, 2 or more a second thread
  FastDecode* Fast;   // what libpng reads through from ApplyOptions on, or null for plain libpng
  bool ReadAgain;     // libpng reads this source a second time, plainly, after the fast path fell back
  double Gamma;       // ApplyOptions' arguments, for a read again
  double ScreenGamma;
  uint64_t ImageDataBytes;  // the source's image data, counted before libpng read them
  bool ImageDataCounted;
  uint32_t WarningsRaised;  // Warning events of this source's read; a read again skips as many
  uint32_t WarningsToSkip;

  // The chunk libpng is reading, as its header gave it (chunk_headers.cpp).
  uint32_t ChunkType;
  uint32_t ChunkLength;
  bool SeenImageData;     // an IDAT header has been read
  bool sRGBBefore;        // libpng had an sRGB colour space when this chunk began
  bool sRGBFromChunk;     // the file's own sRGB chunk gave libpng its sRGB colour space
  bool ReportsMetadata;   // libpng reads text and eXIf for this reader
  bool WatchesLimits;     // WatchLimits: the user limits' errors and texts
  uint64_t MaxChunk;      // MaxChunkBytes
  MetadataBudget Budget;  // MaxMetadataBytes and what the chunks cost so far
  uint32_t PictureRows;   // rows of the pictures ReadPicture made
  bool MaskOfPict;        // ReadPicture decodes the mask into Pict's own mask (Mask stays nil)
  char Message[96];       // an Error text made for this reader
  // Animated PNG (frames_read.cpp). The frames read so far count from the
  // first frame of the animation; the hidden default image is none.
  uint32_t FramesRead;
  bool ReadingFrameHead;     // png_read_frame_head runs: IEND there means frames are missing
  const char* FrameWarning;  // libpng dropped the first frame's fcTL with this text
  FrameControl Frame;        // the frame ReadFrame read last, or NextFrame moved to
  bool RowFrames;            // NextFrame moved the row reads to the frames
  FrameCanvas Canvas;
  uint8_t* FrameRows;  // one frame's decoded rows, as large as the canvas
  PNGCore Core;
};

// The reader whose Core this is (libpng's error pointer is the core), or
// null for null.
static_assert(std::is_standard_layout<PNGReader>::value, "the core's reader is found by offset");
inline PNGReader* ReaderOfCore(PNGCore* core) {
  return core ? reinterpret_cast<PNGReader*>(reinterpret_cast<char*>(core) - offsetof(PNGReader, Core))
              : nullptr;
}
// The reader whose libpng state this is.
PNGReader* ReaderOf(png_struct* png);

// ApplyOptions succeeded: the transformations are fixed, the Decoded*
// fields hold.
inline bool HeaderRead(const PNGReader& r) { return r.DecodedColorType != 0; }
// Rows libpng delivers in all: Height for each interlace pass.
uint64_t TotalRows(const PNGReader& r);

// Every operation below that reads through libpng fails (false, 0 or null)
// on a record whose Init failed, that has no source or no header where it
// needs one, whose libpng state reported an error before, or that is already
// inside an operation (an event handler calling back into its own reader).
// Sizes come from libpng's info, never from the header properties, which
// the host program may overwrite. The record's address is libpng's error
// pointer: a record must not move after Init.

// ---- The record (reader.cpp)
bool Init(PNGReader& r, REALobject owner, HandlerLookup handlers);
// A new libpng read state for the record's core (the record's allocator and
// callbacks, the chunk policy); false when it cannot be made.
bool MakeReadState(PNGReader& r);
// Releases everything the record owns and zeroes it: the one reset, for the
// destructor and the one-call functions' records alike.
void Finish(PNGReader& r);
// The string first; the file when the string is missing or refused.
bool OpenRead(PNGReader& r, REALfolderItem file, REALstring data);
// Hands the decoded picture and mask (nil when there is none) to the
// caller, with their references.
void TakePictures(PNGReader& r, REALpicture* picture, REALpicture* mask);
// After the last row: png_read_end under a recovery point of its own, its
// errors raised as warnings. The image already read stands either way.
void ReadImageEnd(PNGReader& r);

// ---- Sources (source_read.cpp): each replaces the source open before
// once it opens itself; one that cannot be opened leaves that source alone.
bool OpenReadFile(PNGReader& r, REALfolderItem file);
bool OpenReadString(PNGReader& r, REALstring data);
// Closes the file and lets go of the string.
void ReleaseSources(PNGReader& r);
// libpng's read function for the open source, which starts again at its
// first byte.
void ReadSourceFromStart(PNGReader& r);

// ---- The fast decode path (fast_read.cpp)
// Before png_read_info: libpng reads the image data through the fast decode
// path, unless the record allows damaged images or plain libpng is asked
// for (PNGZUX_DECODE=plain in the environment). Counts the image data first.
void AttachFastPath(PNGReader& r);
// Ends the fast decode path (the source must still be open).
void StopFastPath(PNGReader& r);
// After an operation failed: when the fast path fell back, a fresh libpng
// state reads the source again from its start, plainly, to where the
// operation began (the header with ApplyOptions' settings, then `rows`
// rows), raising none of the events the first read raised; true when the
// operation may then run again. False for any other failure, which stands.
bool ReadAgainAfterFallback(PNGReader& r, uint64_t rows);
// The transformations of ApplyOptions (options.cpp), under a recovery point.
bool ReadHeader(PNGReader& r);

// ---- The header and the transformations (options.cpp)
bool ApplyOptions(PNGReader& r, double gamma, double screenGamma);

// ---- Colour (colour_read.cpp), text (text_read.cpp) and the other
// metadata (metadata_read.cpp): valid after ApplyOptions; the text chunks
// after the image data join in once every row has been read.
bool ReadsRGBTag(PNGReader& r, RBInteger* intent);
bool ReadICCProfile(PNGReader& r, REALstring* name, RBInteger* compression, REALstring* profile);
double FileGamma(PNGReader& r);  // 0 when the file declares none
bool ReadBackground(PNGReader& r, RBColor* color);
// cICP, mDCV and cLLI: the first of each that stands where the PNG
// standard puts it (before PLTE and the image data) and holds valid data.
// Chromaticities as fractions, luminances in cd/m2.
bool ReadCICP(PNGReader& r, RBInteger* primaries, RBInteger* transfer, RBInteger* matrix, bool* fullRange);
bool ReadMasteringDisplay(PNGReader& r, double* redX, double* redY, double* greenX, double* greenY,
                          double* blueX, double* blueY, double* whiteX, double* whiteY, double* maxLuminance,
                          double* minLuminance);
bool ReadContentLightLevel(PNGReader& r, double* maxCLL, double* maxFALL);
RBInteger TextCount(PNGReader& r);
// Keyword, text and language tag of text chunk index, in file order; null
// past the end. Latin-1 arrives as UTF-8.
REALstring TextKey(PNGReader& r, RBInteger index);
REALstring TextValue(PNGReader& r, RBInteger index);
REALstring TextLanguage(PNGReader& r, RBInteger index);
bool ReadResolution(PNGReader& r, RBInteger* horizontal, RBInteger* vertical, RBInteger* unit);
REALstring ReadExif(PNGReader& r);  // the eXIf bytes, or null
REALstring ReadTime(PNGReader& r);  // "YYYY-MM-DDThh:mm:ssZ", or null
// The pHYs resolution in whole dots per inch (the host's Picture holds
// Integers), when the unit is the metre.
PictureResolution ResolutionInDPI(PNGReader& r);

// ---- User limits (limits_read.cpp): libpng's own, read and set in its
// read state; libpng's defaults until set. Negative values are ignored.
RBInteger GetMaxWidth(PNGReader& r);
RBInteger GetMaxHeight(PNGReader& r);
RBInteger GetMaxChunkBytes(PNGReader& r);
void SetMaxWidth(PNGReader& r, RBInteger value);
void SetMaxHeight(PNGReader& r, RBInteger value);
void SetMaxChunkBytes(PNGReader& r, RBInteger value);
// The metadata budget of the whole file (metadata_budget.h); 64 MiB until set.
RBInteger GetMaxMetadataBytes(PNGReader& r);
void SetMaxMetadataBytes(PNGReader& r, RBInteger value);
// A PNGReaderZUX's libpng warnings and errors pass these first: a
// reported chunk longer than MaxChunkBytes turns libpng's warning into the
// error that ends the call (NoteLimitWarning does not return then); a text
// or profile cut at the metadata budget's limit gets the budget's text;
// libpng's "Invalid IHDR data" after a size warning becomes the warning's
// text, so the Error event names the limit.
void WatchLimits(PNGReader& r);
// Every reader's warning and error hooks (Init): the limits above once
// watched, and a read again after the fast path fell back, which neither
// raises the fallback nor raises the first read's warnings twice.
void WatchReads(PNGReader& r);
void NoteLimitWarning(PNGReader& r, png_struct* png, const char* message);
const char* LimitErrorText(PNGReader& r, const char* message);

// Pictures stop at this many pixels a side, frames' canvases too.
constexpr uint32_t kMaxPictureSide = 32767;

// ---- Pictures (pictures_read.cpp). Decoders; each is true exactly when
// Pict is set at its end.
bool ReadRGBbyRow(PNGReader& r);
bool ReadRGBbyBlock(PNGReader& r);
bool ReadRGBAbyRow(PNGReader& r);
bool ReadRGBAbyBlock(PNGReader& r);
// Dispatches on ColorType and Interlacing. The image data are counted
// first: an image they cannot fill is refused before any picture is made
// (with AllowDamaged, the pictures are as tall as the rows they can hold:
// PictureRows). With MaskOfPict, the alpha goes into Pict's own mask, the
// picture CombinePictureWithMask would make of Pict and Mask.
bool ReadPicture(PNGReader& r);
// One picture showing Pict with Mask as its mask (or Pict itself, with a
// reference for the caller); nil before ReadPicture.
REALpicture CombinePictureWithMask(PNGReader& r);

// ---- Animated PNG (frames_read.cpp): valid after ApplyOptions. A still
// PNG is an animation of one frame, the image.
RBInteger FrameCount(PNGReader& r);
RBInteger PlayCount(PNGReader& r);  // 0: forever
bool DefaultImageIsFrame(PNGReader& r);
// The next frame composited onto the canvas as a viewer shows it, into Pict
// and Mask. Pictures are 8-bit; the first call reads the image from its
// first row, so ReadPicture and the row reads cannot be mixed with it.
bool ReadFrame(PNGReader& r);
// Moves the row reads to the next frame: RowBytes and the ReadRow calls
// then give that frame's own rows (its width, Height passes of its height).
// Called before the first row, and then for each next frame; rows of the
// frame before that were not read are skipped. Not with ReadFrame.
bool NextFrame(PNGReader& r);
// What the row reads give now: the image's rows, or the frame's after
// NextFrame; and whether the file ends after them.
uint64_t RowsOfCurrentImage(const PNGReader& r);
uint32_t CurrentRowWidth(const PNGReader& r);
bool LastRowsOfFile(const PNGReader& r);
// The last frame ReadFrame read (or NextFrame moved to), as its fcTL gives it.
bool ReadFrameControl(PNGReader& r, RBInteger* x, RBInteger* y, RBInteger* width, RBInteger* height,
                      RBInteger* delayNumerator, RBInteger* delayDenominator, RBInteger* dispose,
                      RBInteger* blend);
double GetFrameDelay(PNGReader& r);  // seconds
// Sees libpng's warnings first: a missing frame, or a first frame's fcTL
// that libpng dropped, ends ReadFrame with an Error.
void NoteFrameWarning(PNGReader& r, png_struct* png, const char* message);
// Releases the canvas and the frame rows.
void ReleaseFrames(PNGReader& r);

// Pict and Mask made from RGBA 8-bit rows (pictures_read.cpp).
bool StoreRGBAPictures(PNGReader& r, const uint8_t* rows, size_t rowBytes, uint32_t width, uint32_t height);

// ---- Rows (rows_read.cpp). Once the last row is out, png_read_end reads
// what follows the image so its end checks run; anything wrong there is a
// Warning, and the image stands.
RBInteger GetRowBytes(PNGReader& r);
REALmemoryBlock ReadNewRow(PNGReader& r);
bool ReadRow(PNGReader& r, REALmemoryBlock block);
bool ReadRowMaskOnly(PNGReader& r, REALmemoryBlock block);
bool ReadRowAlphaOnly(PNGReader& r, REALmemoryBlock block);
