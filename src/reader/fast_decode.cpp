#include "reader/fast_decode.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "platform/cpu_count.h"
#include "png/chunks.h"
#include "reader/image_data_inflate.h"
#include "reader/image_data_size.h"
#include "reader/png_source.h"
#include "reader/row_unfilter.h"
#include "threads/worker_budget.h"

const char* const kFastDecodeFallback = "fast decode fell back";

namespace {

constexpr size_t kRingBands = 4;
constexpr size_t kFirstBandBytes = 16u << 10;
constexpr size_t kLastBandBytes = 256u << 10;
constexpr size_t kStoredBlockBytes = 65535;
// libpng's reads of image data: larger than its 8 KiB, fewer calls.
constexpr size_t kImageDataReadBytes = 64u << 10;

// A zlib header for a 256-byte window: stored blocks need none, and zlib
// copies each output into its window, so the smallest costs least.
const unsigned char kStoredStreamHeader[2] = {0x08, 0x1D};

void PutBig32(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

bool IsType(const unsigned char* header, const char* type) { return memcmp(header + 4, type, 4) == 0; }

size_t BandBytes(uint64_t sequence) { return sequence >= 4 ? kLastBandBytes : kFirstBandBytes << sequence; }

struct Band {
  unsigned char* Data = nullptr;
  size_t Capacity = 0;
  size_t Size = 0;
};

}  // namespace

class FastDecode {
 public:
  FastDecode(PngSource source, const FastDecodeOptions& options) : source_(source), options_(options) {}
  ~FastDecode();
  FastDecode(const FastDecode&) = delete;
  FastDecode& operator=(const FastDecode&) = delete;

  void Attach(png_structp png) { png_ = png; }
  void BeforeRead(png_structp png, size_t length) const {
    if (options_.BeforeRead) options_.BeforeRead(png, length);
  }
  void AfterRead(png_structp png, const png_byte* bytes, size_t length) const {
    if (options_.AfterRead) options_.AfterRead(png, bytes, length);
  }
  // libpng's read of `length` bytes; false when the component falls back.
  bool Serve(unsigned char* into, size_t length) noexcept;

  bool FellBack = false;
  FastDecodePath Path = FastDecodePath::kNotYet;

 private:
  enum class Stage : uint8_t { kSignature, kChunks, kImageData, kAfterImageData, kPlainChunks };
  enum class Producer : uint8_t { kRunning, kEnded, kFailed };

  bool NextSegment();
  bool NextChunk();
  bool StartImageData(const unsigned char* header);
  bool NextImageData();
  void SetLiteral(const unsigned char* bytes, size_t size);
  // The next band with data, or null at the end (*failed says why).
  Band* AcquireBand(bool* failed);
  void ReleaseBand();
  Producer ProduceBand(Band& band, uint64_t sequence);
  // Unfiltering with a second thread: whichever thread is free unfilters
  // the next band, in order. True when the band at sequence `next` (the
  // first not unfiltered, claimed under mutex_ by the caller) came out
  // whole.
  bool UnfilterBand(uint64_t next);
  // Under mutex_: the next band to unfilter is there and nobody has it.
  bool CanClaim() const { return unfilter_ && !unfiltering_ && !unfilterFailed_ && unfiltered_ < produced_; }
  // The calling thread's band at `sequence`, unfiltered by whoever got to
  // it first; false when it held a filter type libpng refuses.
  bool WaitUnfiltered(uint64_t sequence);
  bool ProduceNext();
  void RunProducer();
  void StopProducer();

  PngSource source_;
  FastDecodeOptions options_;
  png_structp png_ = nullptr;
  Stage stage_ = Stage::kSignature;

  // What the next reads get: literal bytes, then band bytes, then bytes of
  // the source passed unchanged.
  unsigned char literal_[24];
  size_t literalSize_ = 0, literalAt_ = 0;
  const unsigned char* data_ = nullptr;
  size_t dataLeft_ = 0;
  uint64_t passLeft_ = 0;

  bool firstChunk_ = true;
  unsigned char ihdr_[13];
  size_t ihdrWanted_ = 0, ihdrHave_ = 0;

  // The band being served as one IDAT chunk.
  Band* band_ = nullptr;
  const unsigned char* bandAt_ = nullptr;
  size_t bandLeft_ = 0;

  ImageDataInflate* inflate_ = nullptr;
  // With a second thread: the rows' unfilter (used by whoever claimed the
  // band it works on) and where the next band's rows begin (the producer's).
  std::unique_ptr<RowUnfilter> unfilter_;
  RowUnfilter::Cursor bandRows_;
  Band ring_[kRingBands];
  // Bands published by the producer and released by the consumer; the
  // producer's state. All under mutex_ while the thread runs. The inflate
  // and the band being made belong to whoever holds producing_.
  uint64_t produced_ = 0, consumed_ = 0;
  uint64_t unfiltered_ = 0;      // bands unfiltered, from the first
  bool unfiltering_ = false;     // a thread works on band unfiltered_
  bool unfilterFailed_ = false;  // band unfiltered_ held a filter type PNG does not define
  Producer state_ = Producer::kRunning;
  bool stop_ = false;
  bool threaded_ = false;
  std::mutex mutex_;
  std::mutex producing_;
  std::condition_variable changed_;
  std::thread thread_;
  std::unique_ptr<WorkerLease> lease_;  // the thread's place in the process's budget
};

FastDecode::~FastDecode() {
  StopProducer();
  for (Band& band : ring_) free(band.Data);
  delete inflate_;
}

void FastDecode::StopProducer() {
  if (!threaded_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
  threaded_ = false;
  lease_.reset();
}

void FastDecode::SetLiteral(const unsigned char* bytes, size_t size) {
  memcpy(literal_, bytes, size);
  literalSize_ = size;
  literalAt_ = 0;
}

bool FastDecode::Serve(unsigned char* into, size_t length) noexcept {
  try {
    while (length > 0) {
      size_t n = 0;
      if (literalAt_ < literalSize_) {
        n = literalSize_ - literalAt_ < length ? literalSize_ - literalAt_ : length;
        memcpy(into, literal_ + literalAt_, n);
        literalAt_ += n;
      } else if (dataLeft_ > 0) {
        n = dataLeft_ < length ? dataLeft_ : length;
        memcpy(into, data_, n);
        data_ += n;
        dataLeft_ -= n;
      } else if (passLeft_ > 0) {
        n = passLeft_ < length ? static_cast<size_t>(passLeft_) : length;
        if (!source_.Read(into, n)) return false;
        passLeft_ -= n;
        if (ihdrHave_ < ihdrWanted_) {
          size_t take = ihdrWanted_ - ihdrHave_ < n ? ihdrWanted_ - ihdrHave_ : n;
          memcpy(ihdr_ + ihdrHave_, into, take);
          ihdrHave_ += take;
        }
      } else {
        if (!NextSegment()) return false;
        continue;
      }
      into += n;
      length -= n;
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool FastDecode::NextSegment() {
  switch (stage_) {
    case Stage::kSignature:
      passLeft_ = 8;
      stage_ = Stage::kChunks;
      return true;
    case Stage::kChunks: return NextChunk();
    case Stage::kImageData: return NextImageData();
    case Stage::kAfterImageData: {
      // libpng has checked the last stored chunk's CRC, which it was told to
      // ignore: from here on it checks every CRC itself again.
      png_set_crc_action(png_, PNG_CRC_DEFAULT, PNG_CRC_NO_CHANGE);
      StopProducer();
      const unsigned char* header = inflate_->NextHeader();
      SetLiteral(header, 8);
      passLeft_ = uint64_t{ReadBigEndian32(header)} + 4;
      stage_ = Stage::kPlainChunks;
      return true;
    }
    case Stage::kPlainChunks: {
      unsigned char header[8];
      if (!source_.Read(header, 8)) return false;
      SetLiteral(header, 8);
      passLeft_ = uint64_t{ReadBigEndian32(header)} + 4;
      return true;
    }
  }
  return false;
}

bool FastDecode::NextChunk() {
  unsigned char header[8];
  if (!source_.Read(header, 8)) return false;
  if (IsType(header, "IDAT")) return StartImageData(header);
  if (firstChunk_ && IsType(header, "IHDR") && ReadBigEndian32(header) == 13) ihdrWanted_ = 13;
  firstChunk_ = false;
  SetLiteral(header, 8);
  passLeft_ = uint64_t{ReadBigEndian32(header)} + 4;
  return true;
}

bool FastDecode::StartImageData(const unsigned char* header) {
  const uint32_t length = ReadBigEndian32(header);
  PngHeader image{};
  const bool known = ihdrWanted_ == 13 && ihdrHave_ == 13 && ParseHeader(ihdr_, &image);
  const uint64_t expected = known ? FilteredImageBytes(image) : 0;
  // Chunks libpng might refuse take its own path: the first from here, a
  // later one by falling back when the producer reaches it.
  const png_alloc_size_t chunkLimit = known ? ImageDataChunkLimit(image) : 0;
  if (!known || expected < options_.MinFastBytes || length > chunkLimit) {
    // libpng reads these image data itself, as they are.
    Path = FastDecodePath::kPlain;
    SetLiteral(header, 8);
    passLeft_ = uint64_t{length} + 4;
    stage_ = Stage::kPlainChunks;
    return true;
  }
  inflate_ = new (std::nothrow) ImageDataInflate(&source_, length, expected, chunkLimit);
  if (!inflate_ || !inflate_->Init()) return false;

  png_set_crc_action(png_, PNG_CRC_QUIET_USE, PNG_CRC_NO_CHANGE);
  png_set_option(png_, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
  png_set_compression_buffer_size(png_, kImageDataReadBytes);

  bool wantThread =
      options_.Threads >= 2 ||
      (options_.Threads == 0 && expected >= kFastDecodeThreadedMinBytes && UsableCpuCount() >= 2);
  Path = FastDecodePath::kInline;
  // The second thread is leased from the process's budget; without one
  // (none free, or it cannot start) the calling thread inflates.
  if (wantThread) {
    try {
      lease_ = std::make_unique<WorkerLease>(1);
      if (lease_->Count() == 1) {
        // Both threads unfilter the rows, band by band in order, whichever
        // is free: the second between inflating bands, the calling thread
        // for a band it needs that nobody has taken. Inline, libpng's own
        // filters do it.
        unfilter_ = std::make_unique<RowUnfilter>(image);
        if (unfilter_->Init()) {
          bandRows_ = unfilter_->First();
        } else {
          unfilter_.reset();
        }
        thread_ = std::thread([this] { RunProducer(); });
        threaded_ = true;
        Path = FastDecodePath::kThreaded;
      }
    } catch (...) {
      unfilter_.reset();
      lease_.reset();
    }
  }
  // The first chunk holds only the stream's header, so that png_read_info
  // returns at once and the second thread gets ahead while the caller sets
  // up its rows. libpng ignores the CRCs of these chunks; theirs are zero.
  unsigned char first[14] = {0, 0, 0, 2, 'I', 'D', 'A', 'T', kStoredStreamHeader[0], kStoredStreamHeader[1],
                             0, 0, 0, 0};
  SetLiteral(first, sizeof first);
  stage_ = Stage::kImageData;
  return true;
}

bool FastDecode::NextImageData() {
  if (band_) {
    if (bandLeft_ > 0) {
      size_t block = bandLeft_ < kStoredBlockBytes ? bandLeft_ : kStoredBlockBytes;
      const unsigned char stored[5] = {
          0, static_cast<unsigned char>(block), static_cast<unsigned char>(block >> 8),
          static_cast<unsigned char>(~block), static_cast<unsigned char>(~block >> 8)};
      SetLiteral(stored, 5);
      data_ = bandAt_;
      dataLeft_ = block;
      bandAt_ += block;
      bandLeft_ -= block;
      return true;
    }
    // Every byte of the band has been copied out: the CRC, then the band
    // goes back to the producer.
    const unsigned char crc[4] = {0, 0, 0, 0};
    SetLiteral(crc, 4);
    ReleaseBand();
    return true;
  }
  bool failed = false;
  Band* band = nullptr;
  for (;;) {
    band = AcquireBand(&failed);
    if (band && unfilter_ && !WaitUnfiltered(consumed_)) return false;
    if (!band || band->Size > 0) break;
    band_ = band;
    ReleaseBand();
  }
  if (failed) return false;
  if (!band) {
    // The final, empty stored block and the Adler-32 end the stream.
    unsigned char last[21] = {0, 0, 0, 9, 'I', 'D', 'A', 'T', 1, 0, 0, 0xFF, 0xFF};
    PutBig32(last + 13, inflate_->Adler());
    SetLiteral(last, sizeof last);
    stage_ = Stage::kAfterImageData;
    return true;
  }
  const uint64_t blocks = (band->Size + kStoredBlockBytes - 1) / kStoredBlockBytes;
  unsigned char header[8] = {0, 0, 0, 0, 'I', 'D', 'A', 'T'};
  PutBig32(header, static_cast<uint32_t>(band->Size + 5 * blocks));
  SetLiteral(header, 8);
  band_ = band;
  bandAt_ = band->Data;
  bandLeft_ = band->Size;
  return true;
}

FastDecode::Producer FastDecode::ProduceBand(Band& band, uint64_t sequence) {
  size_t capacity = BandBytes(sequence);
  // Whole rows to unfilter; after the last, room for the byte that shows a
  // stream going on.
  if (unfilter_) capacity = std::max<size_t>(unfilter_->TakeWholeRows(&bandRows_, capacity), 1);
  // The band that ends the image has room for one byte more: the stream's
  // end (its Adler-32, no data after it) is then checked before any of its
  // rows go out, as zlib checks it in the read that gives libpng the last
  // row.
  if (capacity >= inflate_->Left()) capacity = static_cast<size_t>(inflate_->Left()) + 1;
  if (band.Capacity < capacity) {
    free(band.Data);
    band.Data = static_cast<unsigned char*>(malloc(capacity));
    band.Capacity = band.Data ? capacity : 0;
    if (!band.Data) return Producer::kFailed;
  }
  band.Size = 0;
  switch (inflate_->Fill(band.Data, capacity, &band.Size)) {
    case ImageDataInflate::Result::kMore: return Producer::kRunning;
    case ImageDataInflate::Result::kEnded: return Producer::kEnded;
    case ImageDataInflate::Result::kFailed: break;
  }
  return Producer::kFailed;
}

// One band more, by whichever thread holds producing_. False once there is
// nothing more to make (the stream ended or failed, or the component stops).
bool FastDecode::ProduceNext() {
  uint64_t sequence;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_ || state_ != Producer::kRunning) return false;
    if (produced_ - consumed_ >= kRingBands) return true;
    sequence = produced_;
  }
  Producer result = ProduceBand(ring_[sequence % kRingBands], sequence);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (result != Producer::kFailed) ++produced_;
    state_ = result;
  }
  changed_.notify_all();
  return result == Producer::kRunning;
}

void FastDecode::RunProducer() {
  try {
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        // Inflating first; unfiltering when the ring is full or the stream
        // is done.
        auto canInflate = [this] {
          return state_ == Producer::kRunning && produced_ - consumed_ < kRingBands;
        };
        changed_.wait(lock, [&] {
          return stop_ || canInflate() || CanClaim() || (!unfilter_ && state_ != Producer::kRunning);
        });
        if (stop_) return;
        if (!canInflate()) {
          if (!CanClaim()) return;
          unfiltering_ = true;
          const uint64_t next = unfiltered_;
          lock.unlock();
          UnfilterBand(next);
          continue;
        }
      }
      std::lock_guard<std::mutex> producing(producing_);
      ProduceNext();
    }
  } catch (...) {
    // The calling thread makes the bands that this one cannot.
  }
}

bool FastDecode::UnfilterBand(uint64_t next) {
  Band& band = ring_[next % kRingBands];
  const bool whole = unfilter_->Apply(band.Data, band.Size);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    unfiltering_ = false;
    if (whole) {
      ++unfiltered_;
    } else {
      unfilterFailed_ = true;
    }
  }
  changed_.notify_all();
  return whole;
}

bool FastDecode::WaitUnfiltered(uint64_t sequence) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (unfiltered_ > sequence) return true;
    if (unfilterFailed_) return false;
    if (!unfiltering_) {
      // Nobody has it (the band is there: the caller acquired it).
      unfiltering_ = true;
      lock.unlock();
      if (!UnfilterBand(sequence)) return false;
      lock.lock();
      continue;
    }
    changed_.wait(lock);
  }
}

Band* FastDecode::AcquireBand(bool* failed) {
  if (!threaded_) {
    // Inline: one band, filled when the last is served.
    if (state_ == Producer::kFailed) {
      *failed = true;
      return nullptr;
    }
    if (consumed_ < produced_) return &ring_[0];
    if (state_ == Producer::kEnded) return nullptr;
    state_ = ProduceBand(ring_[0], produced_);
    if (state_ == Producer::kFailed) {
      *failed = true;
      return nullptr;
    }
    ++produced_;
    return &ring_[0];
  }
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (state_ == Producer::kFailed) {
        *failed = true;
        return nullptr;
      }
      if (consumed_ < produced_) return &ring_[consumed_ % kRingBands];
      if (state_ == Producer::kEnded) return nullptr;
    }
    // Nothing is ready. Unless the second thread is making the band, the
    // calling thread makes it: on a busy machine the second thread may not
    // have been given a CPU yet, and waiting for it would cost more than
    // inflating alone.
    if (producing_.try_lock()) {
      std::lock_guard<std::mutex> producing(producing_, std::adopt_lock);
      ProduceNext();
      continue;
    }
    // A bounded wait: should the second thread be gone, the band is made
    // here on the next round.
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(10),
                      [this] { return consumed_ < produced_ || state_ != Producer::kRunning; });
  }
}

void FastDecode::ReleaseBand() {
  band_ = nullptr;
  if (!threaded_) {
    ++consumed_;
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++consumed_;
  }
  changed_.notify_all();
}

FastDecode* NewFastDecode(const unsigned char* bytes, size_t size, const FastDecodeOptions& options) {
  return new (std::nothrow) FastDecode(PngSource(bytes, size), options);
}

FastDecode* NewFastDecode(FILE* stream, const FastDecodeOptions& options) {
  return new (std::nothrow) FastDecode(PngSource(stream), options);
}

void DeleteFastDecode(FastDecode* decode) { delete decode; }

namespace {

void FastDecodeRead(png_structp png, png_bytep buffer, size_t length) {
  FastDecode* decode = static_cast<FastDecode*>(png_get_io_ptr(png));
  if (decode) decode->BeforeRead(png, length);
  if (decode && decode->Serve(buffer, length)) {
    decode->AfterRead(png, buffer, length);
    return;
  }
  if (decode) decode->FellBack = true;
  png_error(png, kFastDecodeFallback);
}

}  // namespace

void AttachFastDecode(FastDecode* decode, png_structp png) {
  decode->Attach(png);
  png_set_read_fn(png, decode, FastDecodeRead);
}

bool FastDecodeFellBack(const FastDecode* decode) { return decode && decode->FellBack; }

FastDecodePath FastDecodePathTaken(const FastDecode* decode) {
  return decode ? decode->Path : FastDecodePath::kNotYet;
}
