// The fast decode path's producer: reads a PNG's run of IDAT chunks from
// its source, checks every chunk's CRC and length as libpng would, and
// inflates their zlib stream band by band. It touches only the source and
// its own buffers, so it may run on a second thread; it calls neither the
// host nor libpng.
#pragma once

#include <png.h>

#include <cstddef>
#include <cstdint>

#include "reader/png_source.h"
#include "reader/stream_inflater.h"

class ImageDataInflate {
 public:
  enum class Result { kMore, kEnded, kFailed };

  // Starts at the data of the first IDAT chunk, whose header (of
  // `firstLength` bytes) has been read. `expected`: the filtered image's
  // size; `chunkLimit`: the longest IDAT chunk libpng takes.
  ImageDataInflate(PngSource* source, uint32_t firstLength, uint64_t expected, png_alloc_size_t chunkLimit);
  ~ImageDataInflate();
  ImageDataInflate(const ImageDataInflate&) = delete;
  ImageDataInflate& operator=(const ImageDataInflate&) = delete;
  bool Init();

  // Inflates up to `capacity` bytes into `band`, adding to *filled. kMore:
  // the band is full; kEnded: the stream ended where the image does, with a
  // matching Adler-32, and the run of IDAT chunks is over (NextHeader holds
  // the chunk after it); kFailed: anything libpng would not decode the same
  // way (a CRC, length or inflate error, too much or too little data, a
  // source that ends early).
  Result Fill(unsigned char* band, size_t capacity, size_t* filled);
  uint32_t Adler() const { return inflater_->Adler(); }
  // Bytes of the filtered image not yet inflated.
  uint64_t Left() const { return expected_ - produced_; }
  const unsigned char* NextHeader() const { return nextHeader_; }

 private:
  bool FinishChunk();

  PngSource* source_;
  StreamInflater* inflater_ = nullptr;
  unsigned char* buffer_ = nullptr;  // file sources only
  const unsigned char* in_ = nullptr;
  size_t inSize_ = 0;
  uint64_t chunkLeft_;
  uint32_t crc_;
  uint64_t expected_;
  uint64_t produced_ = 0;
  png_alloc_size_t chunkLimit_;
  bool streamEnded_ = false;
  bool runEnded_ = false;
  bool sourceEnded_ = false;  // a file ended inside the image data
  unsigned char nextHeader_[8] = {};
};
