/*
 * Inflates image data with zlib behind the StreamInflater interface. The stream's state stays in
 * z_ between calls, so the caller may cut input and output anywhere. NewZlibInflater exists in
 * every build, because the ISA-L inflater hands over to it; the CRC, New and Name below serve only
 * builds without ISA-L.
 */
#include <zlib.h>

#include <new>

#include "reader/stream_inflater.h"

namespace {

// zlib as libpng sets it up: the window from the stream's header, refused
// above 32 KiB, the Adler-32 checked.
class ZlibInflater final : public StreamInflater {
 public:
  bool Init() { return inflateInit2(&z_, 0) == Z_OK; }
  ~ZlibInflater() override { inflateEnd(&z_); }

  Result Inflate(const unsigned char** in, size_t* inSize, unsigned char** out, size_t* outSize) override {
    if (!started_ && *inSize > 0) {
      // The first byte's high four bits give the window: 7 means 32 KiB, so 0x78 passes and 0x88
      // fails.
      if ((**in >> 4) > 7) return Result::kFailed;
      started_ = true;
    }
    for (;;) {
      uInt inPiece = *inSize > (1u << 30) ? (1u << 30) : static_cast<uInt>(*inSize);
      uInt outPiece = *outSize > (1u << 30) ? (1u << 30) : static_cast<uInt>(*outSize);
      z_.next_in = const_cast<Bytef*>(*in);
      z_.avail_in = inPiece;
      z_.next_out = *out;
      z_.avail_out = outPiece;
      int ret = inflate(&z_, Z_NO_FLUSH);
      size_t used = inPiece - z_.avail_in;
      size_t made = outPiece - z_.avail_out;
      *in += used;
      *inSize -= used;
      *out += made;
      *outSize -= made;
      if (ret == Z_STREAM_END) return Result::kEnded;
      // Z_BUF_ERROR only means that no progress was possible, and more input or room cures it.
      if (ret != Z_OK && ret != Z_BUF_ERROR) return Result::kFailed;
      if ((used == 0 && made == 0) || *inSize == 0 || *outSize == 0) return Result::kMore;
    }
  }

  // inflate checked its own sum against the stored one before Z_STREAM_END, so both are equal by
  // then.
  uint32_t Adler() const override { return static_cast<uint32_t>(z_.adler); }

 private:
  z_stream z_{};
  bool started_ = false;
};

}  // namespace

StreamInflater* NewZlibInflater() {
  ZlibInflater* inflater = new (std::nothrow) ZlibInflater();
  if (inflater && !inflater->Init()) {
    delete inflater;
    return nullptr;
  }
  return inflater;
}

// Targets without ISA-L's assembly inflate with zlib alone.
#if !defined(PNGZUX_HAVE_ISAL)
uint32_t ImageDataCrc(uint32_t crc, const unsigned char* bytes, size_t size) {
  // zlib counts in uInt: large buffers go in pieces.
  while (size > 0) {
    uInt piece = size > (1u << 30) ? (1u << 30) : static_cast<uInt>(size);
    crc = static_cast<uint32_t>(crc32(crc, bytes, piece));
    bytes += piece;
    size -= piece;
  }
  return crc;
}

// The size goes unused: zlib itself refuses distances beyond the declared window.
StreamInflater* StreamInflater::New(uint64_t) { return NewZlibInflater(); }

const char* StreamInflater::Name() { return "zlib"; }
#endif
