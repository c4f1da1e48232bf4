// Every text the plugin shows a program (exception messages, Error and
// Warning events), each written once. Arrays rather than pointers, so that a
// text can be a template argument (plugin/bind.h).
#pragma once

// ---- Ours: free to improve. docs/API.md quotes many of them; change both.
namespace msg {

// Host exceptions.
inline constexpr char kNilObjectException[] = "NilObjectException";
inline constexpr char kOutOfMemoryException[] = "OutOfMemoryException";
inline constexpr char kOutOfBoundsException[] = "OutOfBoundsException";
inline constexpr char kIllegalCastException[] = "IllegalCastException";
inline constexpr char kRuntimeException[] = "RuntimeException";

inline constexpr char kColorsNil[] = "Colors array is nil";
inline constexpr char kAlphasNil[] = "Alphas array is nil";
inline constexpr char kMemoryBlockNil[] = "memoryblock is nil";
inline constexpr char kPictureNil[] = "Picture is nil";
inline constexpr char kRowsNil[] = "Rows are nil";
inline constexpr char kRowNil[] = "Row is nil";
inline constexpr char kNoMemory[] = "Failed to allocate memory.";
inline constexpr char kNoDataBuffer[] = "Failed to allocate data buffer.";
inline constexpr char kOutOfBounds[] = "Out of Bounds";
// printf formats: the parameter's name (three parts), the range and the value.
inline constexpr char kIndexTooSmall[] =
    "Parameter %s %s%s is too small. Range is %lld to %lld, but value is %lld.";
inline constexpr char kIndexTooBig[] =
    "Parameter %s %s%s is too big. Range is %lld to %lld, but value is %lld.";
inline constexpr char kUnnamedException[] = "Sorry, but there was an unnamed C++ Exception.";

// Error events of both records.
inline constexpr char kCancelled[] = "Cancelled";
// What ends libpng's call when a handler raised an exception; no program
// sees it (no event follows the exception).
inline constexpr char kHandlerRaised[] = "An event handler raised an exception";

// The writer's Error events: its refusals go through libpng's error path
// like libpng's own, so every refused write raises Error and fails.
inline constexpr char kNoDestination[] = "No write destination is open";
inline constexpr char kDestinationFixed[] =
    "The destination cannot change once the image information is written";
inline constexpr char kInfoAlreadyWritten[] = "The image information has already been written";
inline constexpr char kInfoBeforeRows[] = "WriteInfo must come before the rows";
inline constexpr char kRowsStarted[] = "Rows have already been written";
inline constexpr char kNoRows[] = "No rows to write";
inline constexpr char kTooFewRows[] = "Fewer rows than the image height";
inline constexpr char kRowTooShort[] = "Row is shorter than the image row";
inline constexpr char kRowWithoutBytes[] = "Row has no bytes";
inline constexpr char kRowSizeUnknown[] = "The size of the row cannot be told";
// libpng would go on after the last row with a second zlib stream, and after
// the image end with chunks behind IEND: a corrupt file behind a true result.
inline constexpr char kImageComplete[] = "All rows of the image have been written";
inline constexpr char kImageEnded[] = "The image end has been written";
// libpng would end a half-written image with an unfinished zlib stream and
// report success.
inline constexpr char kImageIncomplete[] = "Not all rows of the image have been written";
inline constexpr char kImageDataFailed[] = "An earlier error stopped the image data";
// Animations: what SetAnimation declared holds.
inline constexpr char kAnimationFixed[] = "The animation cannot change once the image information is written";
inline constexpr char kNoAnimation[] = "SetAnimation must come before WriteInfo for frames";
inline constexpr char kFramesThroughWriteFrame[] = "An animation's frames are written with WriteFrame";
inline constexpr char kHiddenImageFirst[] = "The hidden default image comes first, through WriteRows";
inline constexpr char kTooManyFrames[] = "More frames than SetAnimation declared";
inline constexpr char kFrameFormat[] = "A frame must have the header's Type and BitDepth";
inline constexpr char kBadDelay[] = "Delay must be 0 to 65535 seconds";
// A reader or writer that one host thread is using, called from another.
inline constexpr char kInUseOnAnotherThread[] = "The object is in use on another thread";
inline constexpr char kWriterBusy[] = "The writer cannot be called from its own event handler";
// What WriteInfo fixed: the header and every chunk before the image data.
inline constexpr char kHeaderFixed[] = "The header cannot change once the image information is written";
inline constexpr char kHeaderPropertiesFixed[] =
    "Width, Height, Type and BitDepth cannot change once the image information is written";
inline constexpr char kPaletteFixed[] = "The palette cannot change once the image information is written";
inline constexpr char kTransparencyFixed[] =
    "The transparency cannot change once the image information is written";
inline constexpr char kGammaFixed[] = "The gamma cannot change once the image information is written";
inline constexpr char kSRGBFixed[] = "The sRGB intent cannot change once the image information is written";
inline constexpr char kICCProfileFixed[] =
    "The ICC profile cannot change once the image information is written";
inline constexpr char kResolutionFixed[] =
    "The resolution cannot change once the image information is written";
inline constexpr char kExifFixed[] = "The EXIF data cannot change once the image information is written";
inline constexpr char kBackgroundFixed[] =
    "The background cannot change once the image information is written";
inline constexpr char kTimeWritten[] = "The time has already been written";
inline constexpr char kResolutionOutOfRange[] = "pHYs resolution out of range";
inline constexpr char kUnknownResolutionUnit[] = "Unknown resolution unit";
inline constexpr char kBadTime[] = "Time is not of the form YYYY-MM-DDThh:mm:ssZ";
inline constexpr char kBackgroundBeforeHeader[] = "The header must be set before the background";
inline constexpr char kBackgroundNotInPalette[] = "The background colour is not in the palette";
// A Warning: WriteInfo found the colour missing from the palette written.
inline constexpr char kBackgroundDropped[] =
    "The background colour is not in the palette written: no bKGD chunk";
// AddText: the PNG standard's rule for keywords, and a text libpng would cut.
inline constexpr char kKeywordEmpty[] = "Keyword is empty";
inline constexpr char kKeywordTooLong[] = "Keyword is longer than 79 bytes";
inline constexpr char kKeywordNotLatin1[] = "Keyword is not Latin-1";
inline constexpr char kKeywordSpaces[] = "Keyword begins or ends with a space";
inline constexpr char kKeywordDoubleSpace[] = "Keyword has consecutive spaces";
inline constexpr char kKeywordCharacter[] = "Keyword has a character that is not printable Latin-1";
inline constexpr char kTextWithNul[] = "Text holds a NUL character";
inline constexpr char kTextNotUTF8[] = "Text is not valid UTF-8";

// The reader's Error events.
inline constexpr char kTooMuchImageData[] = "Too much image data";
inline constexpr char kNotEnoughImageData[] = "Not enough image data for the image size";
// printf format: the width and the height asked for.
inline constexpr char kPictureNotMade[] = "The host could not make a %u x %u picture";
inline constexpr char kPictureWithoutPixels[] = "The host gave no pixels for a new picture";
// The metadata budget (MaxMetadataBytes): a Warning for each kind of text
// chunk, an Error for an ICC profile or EXIF.
inline constexpr char kTextPastBudget[] = "tEXt: past MaxMetadataBytes; dropped with every later text";
inline constexpr char kCompressedTextPastBudget[] =
    "zTXt: past MaxMetadataBytes; dropped with every later text";
inline constexpr char kInternationalTextPastBudget[] =
    "iTXt: past MaxMetadataBytes; dropped with every later text";
inline constexpr char kProfilePastBudget[] = "iCCP: past MaxMetadataBytes";
inline constexpr char kExifPastBudget[] = "eXIf: past MaxMetadataBytes";

// Why an animation's frames cannot be drawn (png/frame_control.cpp,
// reader/frame_canvas.cpp).
inline constexpr char kNoFrames[] = "acTL: the animation has no frames";
inline constexpr char kFrameCountTooLarge[] = "acTL: frame count above 2^31 - 1";
inline constexpr char kPlayCountTooLarge[] = "acTL: play count above 2^31 - 1";
inline constexpr char kFrameEmpty[] = "fcTL: frame width or height is 0";
inline constexpr char kFrameTooLarge[] = "fcTL: frame region above 2^31 - 1";
inline constexpr char kFrameOutside[] = "fcTL: frame lies outside the image";
inline constexpr char kUnknownDisposeOp[] = "fcTL: unknown dispose op";
inline constexpr char kUnknownBlendOp[] = "fcTL: unknown blend op";
inline constexpr char kDefaultFrameNotWhole[] = "fcTL: the default image's frame is not the whole image";
inline constexpr char kNoCanvas[] = "no canvas for the frame";
inline constexpr char kNoMemoryForPrevious[] = "out of memory for the frame's previous region";
// libpng reads on past IEND for a frame acTL declares and the file lacks.
inline constexpr char kFramesMissing[] = "acTL: the file ends before the frames it declares";

// Why an HDR chunk is refused (png/hdr_chunks.cpp).
inline constexpr char kCICPMatrixNotRGB[] = "cICP: matrix coefficients must be 0 for RGB";
inline constexpr char kCICPRangeFlag[] = "cICP: the full-range flag must be 0 or 1";
inline constexpr char kMDCVLuminanceTooLarge[] = "mDCV: luminance above 2^31 - 1";
inline constexpr char kCLLILevelTooLarge[] = "cLLI: light level above 2^31 - 1";
inline constexpr char kCICPCodePoint[] = "cICP: code points are 0 to 255";
inline constexpr char kMDCVChromaticity[] = "mDCV: chromaticity outside 0 to 1.3107";
inline constexpr char kMDCVLuminance[] = "mDCV: luminance outside 0 to 214748.3647 cd/m2";
inline constexpr char kCLLILevel[] = "cLLI: light level outside 0 to 214748.3647 cd/m2";
inline constexpr char kHdrFixed[] = "cICP, mDCV and cLLI cannot change once the image information is written";
inline constexpr char kCICPLength[] = "cICP: length is not 4";
inline constexpr char kMDCVLength[] = "mDCV: length is not 24";
inline constexpr char kCLLILength[] = "cLLI: length is not 8";
inline constexpr char kCICPTwice[] = "cICP: more than one";
inline constexpr char kMDCVTwice[] = "mDCV: more than one";
inline constexpr char kCLLITwice[] = "cLLI: more than one";
inline constexpr char kCICPLate[] = "cICP: after PLTE or the image data";
inline constexpr char kMDCVLate[] = "mDCV: after PLTE or the image data";
inline constexpr char kCLLILate[] = "cLLI: after PLTE or the image data";

}  // namespace msg

// ---- libpng's own: do not edit. The plugin finds the first group in
// libpng's warnings and errors to act on them, and raises the second itself
// where libpng would, so that a program sees one wording either way.
// tests/unit/libpng_texts_test.cpp has the linked libpng produce each of
// them; it also holds kCheckedWith to the libpng the build pins, so moving
// the pin means looking at this block again.
namespace libpng_text {

inline constexpr char kCheckedWith[] = "1.6.39";

// Matched.
inline constexpr char kWidthOverLimit[] = "Image width exceeds user limit in IHDR";
inline constexpr char kHeightOverLimit[] = "Image height exceeds user limit in IHDR";
inline constexpr char kInvalidHeader[] = "Invalid IHDR data";
// After a chunk's name: its data are longer than png_set_chunk_malloc_max.
inline constexpr char kChunkTooLarge[] = ": chunk data is too large";
// At a text's end: its inflated text was cut at the chunk limit.
inline constexpr char kTextTruncated[] = ": truncated";
// At a profile's end: its inflated profile passed the chunk limit.
inline constexpr char kProfileTooLarge[] = "exceeds application limits";
// libpng drops the first frame's fcTL with these and takes the default
// image for a hidden one.
inline constexpr char kFirstFrameOffset[] = "fcTL for the first frame must have zero offset";
inline constexpr char kFirstFrameSize[] = "size in first frame's fcTL must match the size in IHDR";

// Raised as libpng raises them: by the reader's read functions, by the
// writer's checks of a header or filter that libpng's parameters cannot hold
// (png_set_IHDR, png_set_filter), when a file save cannot complete, and when
// the memory destination cannot grow.
inline constexpr char kReadError[] = "Read Error";
inline constexpr char kWriteError[] = "Write Error";
inline constexpr char kUnknownFilter[] = "Unknown row filter for method 0";
inline constexpr char kOutOfMemory[] = "Out of memory";

}  // namespace libpng_text
