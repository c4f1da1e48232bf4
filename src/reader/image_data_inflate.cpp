#include "reader/image_data_inflate.h"
#include "png/chunks.h"

#include <cstdlib>

namespace {

// Input taken at a time: the CRC runs over each piece while it is in cache.
constexpr size_t kPieceBytes = 64u << 10;
// libpng reads a stream's image data in pieces of this size from each
// chunk's start, and stops at the first piece a short read cannot fill: the
// bytes of that piece never reach its inflate.
static_assert(kPieceBytes % PNG_IDAT_READ_SIZE == 0, "pieces end where libpng's do");
const unsigned char kIDATName[4] = {'I', 'D', 'A', 'T'};

bool IsImageData(const unsigned char* header) {
  return header[4] == 'I' && header[5] == 'D' && header[6] == 'A' && header[7] == 'T';
}

}  // namespace

ImageDataInflate::ImageDataInflate(PngSource* source, uint32_t firstLength, uint64_t expected,
                                   png_alloc_size_t chunkLimit)
    : source_(source),
      chunkLeft_(firstLength),
      crc_(ImageDataCrc(0, kIDATName, 4)),
      expected_(expected),
      chunkLimit_(chunkLimit) {}

ImageDataInflate::~ImageDataInflate() {
  delete inflater_;
  free(buffer_);
}

bool ImageDataInflate::Init() {
  inflater_ = StreamInflater::New(expected_);
  if (!inflater_) return false;
  if (!source_->InMemory()) buffer_ = static_cast<unsigned char*>(malloc(kPieceBytes));
  return source_->InMemory() || buffer_;
}

// The CRC of the chunk just read, then the next chunk's header: another
// IDAT goes on with the run, anything else ends it.
bool ImageDataInflate::FinishChunk() {
  unsigned char stored[4];
  if (!source_->Read(stored, 4) || ReadBigEndian32(stored) != crc_) return false;
  if (!source_->Read(nextHeader_, 8)) return false;
  uint32_t length = ReadBigEndian32(nextHeader_);
  if (length > PNG_UINT_31_MAX) return false;
  if (!IsImageData(nextHeader_)) {
    runEnded_ = true;
    return true;
  }
  if (length > chunkLimit_ || (streamEnded_ && length > 0)) return false;
  chunkLeft_ = length;
  crc_ = ImageDataCrc(0, kIDATName, 4);
  return true;
}

ImageDataInflate::Result ImageDataInflate::Fill(unsigned char* band, size_t capacity, size_t* filled) {
  for (;;) {
    if (streamEnded_) {
      // Data after the stream's end: libpng's "Extra compressed data".
      if (inSize_ > 0 || chunkLeft_ > 0 || !FinishChunk()) return Result::kFailed;
      if (runEnded_) return Result::kEnded;
      continue;
    }
    if (*filled == capacity) return Result::kMore;
    // Also with no input left: the inflater may hold output of its own.
    // One byte more than the image needs shows a stream that goes on.
    uint64_t room = expected_ + 1 - produced_;
    size_t outSize = capacity - *filled;
    if (room < outSize) outSize = static_cast<size_t>(room);
    unsigned char* out = band + *filled;
    const size_t before = outSize, inBefore = inSize_;
    StreamInflater::Result r = inflater_->Inflate(&in_, &inSize_, &out, &outSize);
    const size_t made = before - outSize;
    produced_ += made;
    *filled += made;
    if (r == StreamInflater::Result::kFailed || produced_ > expected_) return Result::kFailed;
    if (r == StreamInflater::Result::kEnded) {
      if (produced_ != expected_) return Result::kFailed;
      streamEnded_ = true;
      continue;
    }
    if (made > 0) continue;
    if (inSize_ > 0) {
      if (inSize_ == inBefore) return Result::kFailed;  // no way forward
      continue;
    }
    if (chunkLeft_ == 0) {
      if (!FinishChunk()) return Result::kFailed;
      // The run ended before the stream: libpng's "Not enough image data".
      if (runEnded_) return Result::kFailed;
      continue;
    }
    if (sourceEnded_) return Result::kFailed;
    size_t most = chunkLeft_ < kPieceBytes ? static_cast<size_t>(chunkLeft_) : kPieceBytes;
    inSize_ = source_->Next(&in_, buffer_, most);
    if (inSize_ < most && !source_->InMemory()) {
      // A file that ends here: only the pieces libpng would have read whole.
      inSize_ -= inSize_ % PNG_IDAT_READ_SIZE;
      sourceEnded_ = true;
    }
    if (inSize_ == 0) return Result::kFailed;
    chunkLeft_ -= inSize_;
    crc_ = ImageDataCrc(crc_, in_, inSize_);
  }
}
