// The zlib stream of a PNG's image data inflated on the fast decode path's
// second thread: ISA-L's streaming inflate where the target has its
// assembly (stream_inflater_isal.cpp), zlib's elsewhere
// (stream_inflater_zlib.cpp). Either checks the stream's Adler-32 and
// accepts exactly what libpng's own inflate accepts, or reports an error.
#pragma once

#include <cstddef>
#include <cstdint>

// PNG's CRC-32 (the gzip polynomial): crc of the bytes after those already
// taken into `crc` (0 to start).
uint32_t ImageDataCrc(uint32_t crc, const unsigned char* bytes, size_t size);

class StreamInflater {
 public:
  enum class Result { kMore, kEnded, kFailed };
  // `expected`: the inflated size the image needs. A stream whose window is
  // smaller than the image may refer back further than its window, which
  // libpng refuses and ISA-L does not: zlib inflates such a stream.
  static StreamInflater* New(uint64_t expected);
  virtual ~StreamInflater() = default;
  // Inflates from *in (*inSize bytes) into *out (*outSize bytes free),
  // advancing all four. kEnded once the stream ended and its Adler-32
  // matched; *inSize is then what followed the stream.
  virtual Result Inflate(const unsigned char** in, size_t* inSize, unsigned char** out, size_t* outSize) = 0;
  // The stream's Adler-32 as stored, once it ended.
  virtual uint32_t Adler() const = 0;
  // Which inflate this is, for the benchmarks: "ISA-L" or "zlib".
  static const char* Name();
};

// zlib's inflate as libpng sets it up (stream_inflater_zlib.cpp), for
// every target.
StreamInflater* NewZlibInflater();
