// The fast decode path: libpng reads a PNG through this component, which
// hands it the same chunks except that the image data come back inflated
// already, as stored deflate blocks. The component reads the IDAT chunks
// itself, checks their CRCs and length, and inflates their stream (ISA-L's
// inflate where the target has it, zlib's elsewhere; Adler-32 checked) on a
// second thread into a ring of bands, 16 KiB at first and doubling to
// 256 KiB. libpng still unfilters, transforms and checks everything else, so
// its rows are byte for byte its own; it is told not to check again what the
// component checked (the CRCs of the image data's chunks and the Adler-32).
// Every other chunk reaches libpng unchanged, CRC and all. The whole
// filtered image is never held.
//
// Anything the component finds wrong (a CRC, a length, the inflate, the
// Adler-32, too much or too little data, a source that ends early) stops
// libpng's read with png_error(kFastDecodeFallback) and FastDecodeFellBack
// becomes true: the caller then reads the PNG again from its start through
// plain libpng, which gives its own message and its own partial image. An
// error libpng finds on its own (a bad filter byte, a limit) stands: libpng
// saw the same bytes it would have read without the component.
//
// The second thread reads only the source and the component's buffers: it
// calls neither libpng nor the host. libpng, its callbacks and every event
// stay on the thread that calls libpng.
#pragma once

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Filtered image bytes below which the image data pass to libpng unchanged.
// None by default: even a 32 x 32 image decodes faster inline (the stored
// stream needs no 32 KiB window in zlib).
constexpr uint64_t kFastDecodeMinBytes = 0;
// With Threads 0, the second thread starts only from this many filtered
// bytes (and only where another CPU is free); smaller images inflate on the
// calling thread, inside libpng's reads.
constexpr uint64_t kFastDecodeThreadedMinBytes = 128u << 10;

struct FastDecodeOptions {
  // 0 automatic, 1 the calling thread alone, 2 or more a second thread.
  unsigned Threads = 0;
  uint64_t MinFastBytes = kFastDecodeMinBytes;
  // Called on the calling thread before each of libpng's reads, as the
  // reader's own read functions call LimitImageDataRead; it may end the read
  // with png_error. Null for none.
  void (*BeforeRead)(png_structp png, size_t length) = nullptr;
  // Called on the calling thread with the bytes of each of libpng's reads
  // that the component served, as the reader's read functions call NoteRead.
  // Null for none.
  void (*AfterRead)(png_structp png, const png_byte* bytes, size_t length) = nullptr;
};

// The error text with which the component stops libpng's read when it
// falls back. It is never meant for the program: the caller reads again.
extern const char* const kFastDecodeFallback;

class FastDecode;

// A PNG in memory (the bytes stay valid until DeleteFastDecode) or a stream
// read from where it stands (the caller closes it, after DeleteFastDecode).
// Null when memory runs out.
FastDecode* NewFastDecode(const unsigned char* bytes, size_t size, const FastDecodeOptions& options);
FastDecode* NewFastDecode(FILE* stream, const FastDecodeOptions& options);
// Stops and joins the second thread and frees everything.
void DeleteFastDecode(FastDecode* decode);

// Makes the component the source of libpng's read state `png`, in place
// of png_set_read_fn's. Before png_read_info, under the caller's recovery
// point; one read state per component. The component changes that state's
// CRC action for critical chunks while it serves the image data (back to
// libpng's default after them) and sets PNG_IGNORE_ADLER32: a caller must
// set neither itself.
void AttachFastDecode(FastDecode* decode, png_structp png);

// The component stopped libpng with kFastDecodeFallback: read again.
bool FastDecodeFellBack(const FastDecode* decode);

// How the image data went, for tests and benchmarks.
enum class FastDecodePath : uint8_t {
  kNotYet,    // libpng has not reached the image data
  kPlain,     // passed to libpng unchanged (small image, or no header seen)
  kInline,    // inflated on the calling thread
  kThreaded,  // inflated on the second thread
};
FastDecodePath FastDecodePathTaken(const FastDecode* decode);
