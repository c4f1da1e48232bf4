#if defined(PNGZUX_HAVE_ISAL)
#include <crc.h>
#include <igzip_lib.h>

#include <cstdlib>
#include <new>

#include "reader/stream_inflater.h"

uint32_t ImageDataCrc(uint32_t crc, const unsigned char* bytes, size_t size) {
  return crc32_gzip_refl(crc, bytes, size);
}

namespace {

constexpr unsigned kDeflate = 8;
constexpr unsigned kPresetDictionary = 0x20;

// The zlib header is read here, as zlib reads it for libpng; ISA-L inflates
// the deflate data after it and checks the Adler-32 that follows. A stream
// whose window cannot hold the image goes to zlib, header and all: only
// zlib refuses what refers back beyond the window.
class IsalInflater final : public StreamInflater {
 public:
  explicit IsalInflater(uint64_t expected) : expected_(expected) {
    isal_inflate_init(&state_);
    state_.crc_flag = ISAL_ZLIB_NO_HDR_VER;
  }
  ~IsalInflater() override { delete zlib_; }

  Result Inflate(const unsigned char** in, size_t* inSize, unsigned char** out, size_t* outSize) override {
    if (zlib_) return zlib_->Inflate(in, inSize, out, outSize);
    while (headerSize_ < 2 && *inSize > 0) {
      header_[headerSize_++] = **in;
      ++*in;
      --*inSize;
    }
    if (headerSize_ < 2) return Result::kMore;
    if (!headerRead_) {
      headerRead_ = true;
      if (!HeaderValid()) return Result::kFailed;
      if (!WindowHoldsImage()) {
        zlib_ = NewZlibInflater();
        if (!zlib_) return Result::kFailed;
        const unsigned char* header = header_;
        size_t headerSize = 2;
        Result r = zlib_->Inflate(&header, &headerSize, out, outSize);
        if (r != Result::kMore || headerSize != 0) return Result::kFailed;
        return zlib_->Inflate(in, inSize, out, outSize);
      }
    }
    // ISA-L counts in 32 bits: feed it in pieces that fit.
    const uint32_t kMaxPiece = 1u << 30;
    for (;;) {
      uint32_t inPiece = *inSize > kMaxPiece ? kMaxPiece : static_cast<uint32_t>(*inSize);
      uint32_t outPiece = *outSize > kMaxPiece ? kMaxPiece : static_cast<uint32_t>(*outSize);
      state_.next_in = const_cast<uint8_t*>(*in);
      state_.avail_in = inPiece;
      state_.next_out = *out;
      state_.avail_out = outPiece;
      int ret = isal_inflate(&state_);
      size_t used = inPiece - state_.avail_in;
      size_t made = outPiece - state_.avail_out;
      *in += used;
      *inSize -= used;
      *out += made;
      *outSize -= made;
      if (ret != ISAL_DECOMP_OK) return Result::kFailed;
      // ISA-L reads ahead of the Adler-32 into its bit buffer: whole bytes
      // held there are data after the stream's end (fewer bits are the
      // padding before the Adler-32).
      if (state_.block_state == ISAL_BLOCK_FINISH)
        return state_.read_in_length >= 8 ? Result::kFailed : Result::kEnded;
      if ((used == 0 && made == 0) || *inSize == 0 || *outSize == 0) return Result::kMore;
    }
  }

  uint32_t Adler() const override { return zlib_ ? zlib_->Adler() : state_.crc; }

 private:
  bool HeaderValid() const {
    unsigned cmf = header_[0], flg = header_[1];
    if ((cmf & 0x0F) != kDeflate || (cmf >> 4) > 7) return false;
    return (cmf * 256 + flg) % 31 == 0 && (flg & kPresetDictionary) == 0;
  }

  // zlib refuses distances beyond the declared window; ISA-L only those
  // before the start, which is the same when the window holds the image.
  bool WindowHoldsImage() const {
    unsigned bits = (header_[0] >> 4) + 8;
    return bits == 15 || (uint64_t{1} << bits) >= expected_;
  }

  inflate_state state_;
  uint64_t expected_;
  StreamInflater* zlib_ = nullptr;
  unsigned char header_[2] = {0, 0};
  int headerSize_ = 0;
  bool headerRead_ = false;
};

}  // namespace

StreamInflater* StreamInflater::New(uint64_t expected) { return new (std::nothrow) IsalInflater(expected); }

const char* StreamInflater::Name() { return "ISA-L"; }
#endif
