// Filters and compresses the rows of an image (ImageDataRows: its rows, or
// its Adam7 passes' rows) into the zlib stream of its image data, handed out
// piece by piece in order.
//
// One strip: one stream fed row by row into pieces of the chunk size, as
// libpng feeds its own, so the bytes are libpng's. Several: the rows are cut
// into strips compressed side by side, each primed with the window of data
// before it as its dictionary and ended on a byte boundary (sync flush, the
// last one finish); the Adler-32 values are joined. Every strip boundary
// costs bytes, some images and levels many (a dictionary primes zlib's
// match search otherwise than the data before it would have), so before the
// strips a few probes across the image are compressed on the threads and
// thrown away: each whole, and cut in two as a strip boundary would cut it.
// What they come to tells the image's compressed size and what a boundary
// costs, and the strips are as many as keep the boundaries within the bound
// of encoder_threads.h, none below kMinStripBytes of filtered rows. The
// calling thread helps with the strips while it waits for the next one. The
// encoder calls neither the host nor libpng: the caller writes the pieces.
#pragma once

#include <zlib.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "threads/worker_budget.h"
#include "writer/deflate_settings.h"
#include "writer/image_data_rows.h"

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

  // threads counts the caller. stripRows: rows a strip, or 0 to size the
  // strips from the probes (one thread, or too few rows for two strips of
  // the minimum: one strip, no probes). False when the memory to begin
  // cannot be had (nothing has been handed out). A thread that cannot be
  // started leaves the work to the others.
  bool Start(const ImageDataRows& rows, const DeflateSettings& settings, unsigned threads, size_t chunkSize,
             uint64_t stripRows);

  // The next piece of the stream; false at its end, or on failure (Failed).
  // A piece stays valid until the next call.
  bool NextPiece(const uint8_t** data, size_t* size);
  bool Failed() const { return failed_; }

  uint64_t StripCount() const { return stripCount_; }
  unsigned WorkersStarted() const { return static_cast<unsigned>(workers_.size()); }

 private:
  // The buffers and zlib state one thread compresses strips with.
  struct Workspace {
    z_stream zs{};
    bool zsReady = false;
    RowFilterCursor cursor;
    std::vector<uint8_t> dictionary;
    std::vector<uint8_t> filtered;
    std::vector<uint8_t> primed;  // output of a window compressed and dropped
    ~Workspace();
  };
  enum StripState : int { kPending, kClaimed, kDone, kFailed };
  struct Strip {
    uint64_t first = 0, last = 0;  // rows
    int state = kPending;
    uint8_t* bytes = nullptr;  // malloc
    size_t size = 0;
    uLong adler = 1;
  };
  // kProbeBytes of rows from first, compressed as a strip starts and as
  // the same bytes come out in one stream.
  struct Probe {
    uint64_t first = 0, last = 0;
    uint64_t bytes = 0;  // filtered bytes taken
    size_t strip = 0, stream = 0;
    bool ok = false;
  };

  bool StartSingle();
  // The probes, then the strips they call for; false when memory ran out.
  bool PlanStrips(unsigned threads);
  void CutStrips(uint64_t count);
  void StartWorkers(unsigned count);
  bool NextSinglePiece(const uint8_t** data, size_t* size);
  bool NextStripPiece(const uint8_t** data, size_t* size);
  bool WaitForStrip(uint64_t index);
  // worker: a thread of ours, which gives up when StopWorkers asks.
  bool ClaimAndCompress(Workspace& ws, bool worker);
  bool ClaimProbe(Workspace& ws, bool worker);
  void Compress(Workspace& ws, uint64_t index, bool worker);
  // Rows first to last - 1 as raw deflate primed with the data before them,
  // ended by a sync flush (or finish, for the image's last row); a probe
  // takes only the first inputLimit bytes of them. asInOneStream: primed by
  // compressing that data instead (a probe's measure of one stream).
  bool CompressRows(Workspace& ws, uint64_t first, uint64_t last, Strip& out, bool worker,
                    uint64_t inputLimit = UINT64_MAX, bool asInOneStream = false);
  void WorkerLoop();
  // More workers, up to those asked for at the start, when the budget has
  // some free again and strips are left to take.
  void TopUpWorkers();

  ImageDataRows rows_;
  DeflateSettings settings_{};
  size_t chunkSize_ = 0;
  bool started_ = false;
  bool failed_ = false;
  bool ended_ = false;

  // One stream.
  z_stream single_{};
  bool singleReady_ = false;
  bool finishing_ = false;
  uint64_t nextRow_ = 0;
  std::vector<uint8_t> chunk_;
  std::vector<uint8_t> rowOut_;
  RowFilterCursor singleCursor_;

  // Probes: rows compressed only to measure how well the image compresses.
  std::vector<Probe> probes_;
  std::atomic<size_t> nextProbe_{0};
  size_t probesDone_ = 0;  // under mutex_
  bool planned_ = false;   // under mutex_: strips_ are cut, or there are none
  std::condition_variable planChanged_;

  // Strips.
  uint64_t stripCount_ = 0;
  uint8_t header_[2] = {0, 0};
  uint8_t trailer_[4] = {0, 0, 0, 0};
  uint64_t handed_ = 0;  // pieces handed out: header, strips, trailer
  uLong adler_ = 1;
  std::vector<Strip> strips_;
  std::atomic<uint64_t> nextStrip_{0};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable stripDone_;
  std::vector<std::thread> workers_;
  std::unique_ptr<WorkerLease> lease_;  // the workers_' places in the process's budget
  unsigned wantedWorkers_ = 0;
  Workspace callerSpace_;
};
