#include "reader/cgbi.h"

#include <png.h>
#include <zlib.h>

#include <climits>
#include <cstring>
#include <new>

#include "host/checked_size.h"
#include "host/services.h"
#include "png/chunks.h"
#include "reader/image_data_bound.h"
#include "reader/reader.h"

namespace {

constexpr unsigned char kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFF;  // PNG's limit for a chunk length
constexpr size_t kPiece = 256 * 1024;             // inflate output per step
constexpr size_t kDeflateRoom = 64 * 1024;        // least room handed to deflate

// What the reader takes: its MaxWidth and MaxHeight.
bool DecoderAccepts(const unsigned char* header, const CgbiLimits& limits) {
  return ReadBigEndian32(header) <= limits.maxWidth && ReadBigEndian32(header + 4) <= limits.maxHeight;
}

void PutU32(unsigned char* p, uint32_t value) {
  p[0] = static_cast<unsigned char>(value >> 24);
  p[1] = static_cast<unsigned char>(value >> 16);
  p[2] = static_cast<unsigned char>(value >> 8);
  p[3] = static_cast<unsigned char>(value);
}

bool IsType(const unsigned char* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

// A chunk as it stands in the data: `at` is the offset of its length field.
struct ChunkRef {
  size_t at;
  uint32_t length;
  const unsigned char* type;
  const unsigned char* data;
};

// The chunks from byte 8 up to and including IEND, or up to the end of the
// data; every field is checked against the data's end before it is read.
class ChunkWalk {
 public:
  enum Step { kChunk, kEnd, kBroken };

  ChunkWalk(const unsigned char* data, size_t count) : data_(data), count_(count), at_(8) {}

  Step Next(ChunkRef* chunk) {
    if (done_ || at_ == count_) return kEnd;
    size_t left = count_ - at_;
    if (left < 12) return kBroken;
    uint32_t length = ReadBigEndian32(data_ + at_);
    // Subtracting keeps this free of overflow on 32-bit size_t.
    if (length > kMaxChunkLength || length > left - 12) return kBroken;
    chunk->at = at_;
    chunk->length = length;
    chunk->type = data_ + at_ + 4;
    chunk->data = data_ + at_ + 8;
    if (IsType(chunk->type, "IEND")) done_ = true;
    at_ += size_t(length) + 12;
    return kChunk;
  }

 private:
  const unsigned char* data_;
  size_t count_;
  size_t at_;
  bool done_ = false;
};

// The converted PNG, grown as deflate needs room; never above kMaxBufferSize.
class Output {
 public:
  explicit Output(size_t estimate) { bytes_.reserve(estimate < kMaxBufferSize ? estimate : kMaxBufferSize); }

  size_t Used() const { return used_; }
  unsigned char* At(size_t offset) { return bytes_.data() + offset; }

  bool Append(const void* bytes, size_t n) {
    unsigned char* at;
    if (!Reserve(n, &at)) return false;
    if (n) std::memcpy(at, bytes, n);
    used_ += n;
    return true;
  }

  // Free space after the used bytes, at least `least` unless that would
  // pass kMaxBufferSize; false when there is none left.
  bool Room(size_t least, unsigned char** at, size_t* room) {
    if (used_ == kMaxBufferSize) return false;
    size_t want = least < kMaxBufferSize - used_ ? least : kMaxBufferSize - used_;
    if (!Reserve(want, at)) return false;
    *room = bytes_.size() - used_;
    return true;
  }
  void Commit(size_t n) { used_ += n; }

  void Take(std::vector<unsigned char>* png) {
    bytes_.resize(used_);
    png->swap(bytes_);
  }

 private:
  bool Reserve(size_t n, unsigned char** at) {
    if (n > kMaxBufferSize - used_) return false;
    if (bytes_.size() - used_ < n) {
      size_t grown = bytes_.size() < kMaxBufferSize / 2 ? bytes_.size() * 2 : kMaxBufferSize;
      bytes_.resize(grown > used_ + n ? grown : used_ + n);
    }
    *at = bytes_.data() + used_;
    return true;
  }

  std::vector<unsigned char> bytes_;
  size_t used_ = 0;
};

// One raw inflate stream (full 32 KiB window: CgBI writers split one stream
// over the IDAT chunks, with back-references across the chunk boundaries)
// and one zlib deflate stream at level 8 across all IDAT chunks. The inflated
// bytes pass through a fixed piece buffer, so memory does not depend on how
// far a chunk inflates.
class Recoder {
 public:
  Recoder() : piece_(kPiece) {
    inflateReady_ = inflateInit2(&inflate_, -15) == Z_OK;
    deflateReady_ = deflateInit(&deflate_, 8) == Z_OK;
  }
  ~Recoder() {
    if (inflateReady_) inflateEnd(&inflate_);
    if (deflateReady_) deflateEnd(&deflate_);
  }
  Recoder(const Recoder&) = delete;
  Recoder& operator=(const Recoder&) = delete;

  bool Ready() const { return inflateReady_ && deflateReady_; }

  // The chunk's data re-compressed, ending on a sync flush, or on the end of
  // the zlib stream for the last chunk. False when the raw stream is broken,
  // inflates past `limit` bytes in all, or the output is full.
  bool Chunk(const unsigned char* data, uint32_t length, bool last, uint64_t limit, Output& out) {
    inflate_.next_in = const_cast<unsigned char*>(data);
    inflate_.avail_in = length;
    while (!ended_) {
      inflate_.next_out = piece_.data();
      inflate_.avail_out = static_cast<uInt>(piece_.size());
      int rc = inflate(&inflate_, Z_NO_FLUSH);
      if (rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_NEED_DICT || rc == Z_STREAM_ERROR) return false;
      size_t produced = piece_.size() - inflate_.avail_out;
      inflated_ = SaturatingAdd(inflated_, produced);
      if (inflated_ > limit) return false;
      if (produced && !Deflate(piece_.data(), produced, Z_NO_FLUSH, out)) return false;
      if (rc == Z_STREAM_END) ended_ = true;
      // Room left over means inflate has given all it can from this input.
      else if (inflate_.avail_out != 0 || rc == Z_BUF_ERROR)
        break;
    }
    return Deflate(nullptr, 0, last ? Z_FINISH : Z_SYNC_FLUSH, out);
  }

 private:
  bool Deflate(const unsigned char* bytes, size_t n, int flush, Output& out) {
    deflate_.next_in = const_cast<unsigned char*>(bytes);
    deflate_.avail_in = static_cast<uInt>(n);
    for (;;) {
      unsigned char* at;
      size_t room;
      if (!out.Room(kDeflateRoom, &at, &room)) return false;
      uInt given = room < UINT_MAX ? static_cast<uInt>(room) : UINT_MAX;
      deflate_.next_out = at;
      deflate_.avail_out = given;
      int rc = deflate(&deflate_, flush);
      out.Commit(given - deflate_.avail_out);
      if (rc == Z_STREAM_END) return true;
      if (rc != Z_OK && rc != Z_BUF_ERROR) return false;
      if (deflate_.avail_out != 0) {
        if (flush != Z_FINISH) return deflate_.avail_in == 0;
        // Room to spare and still not finished: deflate cannot go on.
        if (rc == Z_BUF_ERROR) return false;
      }
    }
  }

  z_stream inflate_{};
  z_stream deflate_{};
  bool inflateReady_ = false;
  bool deflateReady_ = false;
  bool ended_ = false;
  uint64_t inflated_ = 0;
  std::vector<unsigned char> piece_;
};

bool Convert(const unsigned char* data, size_t count, const CgbiLimits& limits,
             std::vector<unsigned char>* png) {
  if (count < 8 || std::memcmp(data, kSignature, 8) != 0) return false;

  // First walk: the whole structure must hold, and the last IDAT is known.
  ChunkWalk check(data, count);
  ChunkRef chunk;
  ChunkWalk::Step step;
  size_t idats = 0;
  uint64_t idatBytes = 0;
  while ((step = check.Next(&chunk)) == ChunkWalk::kChunk) {
    if (!IsType(chunk.type, "IDAT")) continue;
    ++idats;
    idatBytes += chunk.length;
  }
  if (step == ChunkWalk::kBroken) return false;
  // Image data that claim more than deflate's best ratio allows cannot be
  // complete, so converting them would be all cost and no image.
  const uint64_t inflatable = MostInflated(idatBytes);

  Recoder recoder;
  if (!recoder.Ready()) return false;
  Output out(count);
  out.Append(kSignature, 8);

  // Image data before a header have no room in any image.
  uint64_t limit = 0;
  bool header = false;
  size_t seen = 0;
  ChunkWalk walk(data, count);
  while (walk.Next(&chunk) == ChunkWalk::kChunk) {
    if (IsType(chunk.type, "CgBI")) continue;
    if (IsType(chunk.type, "IHDR") && !header) {
      header = true;
      limit = chunk.length == 13 && DecoderAccepts(chunk.data, limits) ? ImageDataLimit(chunk.data) : 0;
      // An image its data cannot fill: refused before any work.
      if (limit > inflatable) return false;
    }
    if (!IsType(chunk.type, "IDAT")) {
      if (!out.Append(data + chunk.at, size_t(chunk.length) + 12)) return false;
      continue;
    }
    size_t start = out.Used();
    if (!out.Append(data + chunk.at, 8)) return false;
    if (!recoder.Chunk(chunk.data, chunk.length, ++seen == idats, limit, out)) return false;
    size_t length = out.Used() - start - 8;  // below kMaxBufferSize, so it fits a chunk length
    PutU32(out.At(start), static_cast<uint32_t>(length));
    unsigned char crc[4];
    PutU32(crc, static_cast<uint32_t>(crc32(0, out.At(start + 4), static_cast<uInt>(length + 4))));
    if (!out.Append(crc, 4)) return false;
  }
  out.Take(png);
  return true;
}

}  // namespace

bool ConvertCgBIData(const unsigned char* data, size_t count, std::vector<unsigned char>* png,
                     const CgbiLimits& limits) {
  if (!data || !png) return false;
  try {
    return Convert(data, count, limits, png);
  } catch (...) {
    return false;  // out of memory: no exception may reach the host
  }
}

REALstring ConvertCgBI(REALstring data, const CgbiLimits& limits) {
  if (!data) return nullptr;
  std::vector<unsigned char> png;
  {
    REALGetStringContents contents(data);
    if (!contents.Bytes() || contents.Count() < 0) return nullptr;
    if (!ConvertCgBIData(contents.Bytes(), size_t(contents.Count()), &png, limits)) return nullptr;
  }
  return REALBuildUnicodeString(png.data(), int64_t(png.size()), kEncodingNone);
}
