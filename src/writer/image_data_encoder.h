// Filters and compresses the rows of an image without interlacing into the
// zlib stream of its image data, handed out piece by piece in order.
//
// One thread: one stream fed row by row into pieces of the chunk size, as
// libpng feeds its own, so the bytes are libpng's. Several: the rows are cut
// into strips compressed side by side, each primed with the window of data
// before it as its dictionary and ended on a byte boundary (sync flush, the
// last one finish); the Adler-32 values are joined. The calling thread helps
// with the strips while it waits for the next one. The encoder calls
// neither the host nor libpng: the caller writes the pieces.
#pragma once

#include <zlib.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "writer/deflate_settings.h"
#include "writer/row_filter.h"

struct EncoderImage {
  const uint8_t* const* rows;  // height rows of filter.rowBytes bytes
  uint32_t height;
  RowFilter filter;
};

class ImageDataEncoder {
 public:
  ImageDataEncoder() = default;
  ImageDataEncoder(const ImageDataEncoder&) = delete;
  ImageDataEncoder& operator=(const ImageDataEncoder&) = delete;
  // Stops the workers, waits for them, frees everything.
  ~ImageDataEncoder();

  // Stops the worker threads and waits for them; the strips they had not
  // finished are left to the caller, who compresses them in NextPiece. For
  // anything that must not run beside the threads (the host's event
  // handlers may change the rows).
  void StopWorkers();

  // threads counts the caller; stripRows 0 means one strip a thread. False
  // when the memory to begin cannot be had (nothing has been handed out).
  // A thread that cannot be started leaves the work to the others.
  bool Start(const EncoderImage& image, const DeflateSettings& settings, unsigned threads, size_t chunkSize,
             uint32_t stripRows);

  // The next piece of the stream; false at its end, or on failure (Failed).
  // A piece stays valid until the next call.
  bool NextPiece(const uint8_t** data, size_t* size);
  bool Failed() const { return failed_; }

  uint32_t StripCount() const { return stripCount_; }
  unsigned WorkersStarted() const { return static_cast<unsigned>(workers_.size()); }

 private:
  // The buffers and zlib state one thread compresses strips with.
  struct Workspace {
    z_stream zs{};
    bool zsReady = false;
    std::vector<uint8_t> dictionary;
    std::vector<uint8_t> filtered;
    std::vector<uint8_t> scratch;
    ~Workspace();
  };
  enum StripState : int { kPending, kClaimed, kDone, kFailed };
  struct Strip {
    int state = kPending;
    uint8_t* bytes = nullptr;  // malloc
    size_t size = 0;
    uLong adler = 1;
  };

  bool NextSinglePiece(const uint8_t** data, size_t* size);
  bool NextStripPiece(const uint8_t** data, size_t* size);
  bool WaitForStrip(uint32_t index);
  // worker: a thread of ours, which gives up when StopWorkers asks.
  bool ClaimAndCompress(Workspace& ws, bool worker);
  void Compress(Workspace& ws, uint32_t index, bool worker);
  bool CompressStrip(Workspace& ws, uint32_t index, Strip& out, bool worker);
  void WorkerLoop();
  void FilterImageRow(uint32_t y, uint8_t* out, uint8_t* scratch) const;

  EncoderImage image_{};
  DeflateSettings settings_{};
  size_t chunkSize_ = 0;
  bool started_ = false;
  bool failed_ = false;
  bool ended_ = false;
  std::vector<uint8_t> zeroRow_;

  // One stream.
  z_stream single_{};
  bool singleReady_ = false;
  bool finishing_ = false;
  uint32_t nextRow_ = 0;
  std::vector<uint8_t> chunk_;
  std::vector<uint8_t> rowOut_;
  std::vector<uint8_t> rowScratch_;

  // Strips.
  uint32_t stripCount_ = 0;
  uint32_t stripRows_ = 0;
  uint8_t header_[2] = {0, 0};
  uint8_t trailer_[4] = {0, 0, 0, 0};
  uint32_t handed_ = 0;  // pieces handed out: header, strips, trailer
  uLong adler_ = 1;
  std::vector<Strip> strips_;
  std::atomic<uint32_t> nextStrip_{0};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable stripDone_;
  std::vector<std::thread> workers_;
  Workspace callerSpace_;
};
