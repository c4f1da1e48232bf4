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
inline constexpr char kNoMemory[] = "Failed to allocate memory.";
inline constexpr char kOutOfBounds[] = "Out of Bounds";
// printf formats: the parameter's name (three parts), the range and the value.
inline constexpr char kIndexTooSmall[] = "Parameter %s %s%s is too small. Range is %lld to %lld, but value is %lld.";
inline constexpr char kIndexTooBig[] = "Parameter %s %s%s is too big. Range is %lld to %lld, but value is %lld.";
inline constexpr char kUnnamedException[] = "Sorry, but there was an unnamed C++ Exception.";

// Error events of both records.
inline constexpr char kCancelled[] = "Cancelled";

// The reader's Error events.
inline constexpr char kTooMuchImageData[] = "Too much image data";
inline constexpr char kNotEnoughImageData[] = "Not enough image data for the image size";
// printf format: the width and the height asked for.
inline constexpr char kPictureNotMade[] = "The host could not make a %u x %u picture";
inline constexpr char kPictureWithoutPixels[] = "The host gave no pixels for a new picture";
// The metadata budget (MaxMetadataBytes): a Warning for each kind of text
// chunk, an Error for an ICC profile or EXIF.
inline constexpr char kTextPastBudget[] = "tEXt: past MaxMetadataBytes; dropped with every later text";
inline constexpr char kCompressedTextPastBudget[] = "zTXt: past MaxMetadataBytes; dropped with every later text";
inline constexpr char kInternationalTextPastBudget[] = "iTXt: past MaxMetadataBytes; dropped with every later text";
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

// Why an HDR chunk is refused (png/hdr_chunks.cpp).
inline constexpr char kCICPMatrixNotRGB[] = "cICP: matrix coefficients must be 0 for RGB";
inline constexpr char kCICPRangeFlag[] = "cICP: the full-range flag must be 0 or 1";
inline constexpr char kMDCVLuminanceTooLarge[] = "mDCV: luminance above 2^31 - 1";
inline constexpr char kCLLILevelTooLarge[] = "cLLI: light level above 2^31 - 1";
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

// Raised as libpng raises them.
inline constexpr char kReadError[] = "Read Error";

}  // namespace libpng_text
