/*
 * Turns filtered rows into one zlib stream, handed out piece by piece, either from a single
 * deflate state on the calling thread or from strips compressed separately and joined. Start
 * chooses the way, probing the data for a strip count when none is fixed; NextPiece then yields
 * the pieces in file order. Threads and caller claim probes and strips through atomic counters,
 * while probe results, strip states and the plan are guarded by mutex_. The caller compresses too,
 * so the work is finished even when no thread could be started or all were stopped.
 */
#include "writer/image_data_encoder.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "writer/encoder_threads.h"

namespace {

// A sync flush adds an empty stored block; zlib may hold back a few bits.
constexpr size_t kFlushSlack = 64;

}  // namespace

ImageDataEncoder::Workspace::~Workspace() {
  if (zsReady) deflateEnd(&zs);
}

ImageDataEncoder::~ImageDataEncoder() {
  // The threads write into strips_, so they must be gone before its buffers are freed.
  StopWorkers();
  for (Strip& s : strips_) free(s.bytes);
  if (singleReady_) deflateEnd(&single_);
}

void ImageDataEncoder::StopWorkers() {
  if (workers_.empty()) return;
  {
    // The flag is set under the lock so that a worker cannot test its wait condition, miss the
    // change and then sleep through the notification.
    std::lock_guard<std::mutex> lock(mutex_);
    stop_.store(true);
  }
  planChanged_.notify_all();
  for (std::thread& t : workers_) {
    if (t.joinable()) t.join();
  }
  workers_.clear();
  // The lease outlives the threads it covers.
  lease_.reset();
}

bool ImageDataEncoder::Start(const ImageDataRows& rows, const DeflateSettings& settings, unsigned threads,
                             size_t chunkSize, uint64_t stripRows) {
  if (started_ || rows.RowCount() == 0 || chunkSize == 0) return false;
  rows_ = rows;
  settings_ = settings;
  chunkSize_ = chunkSize;
  if (threads == 0) threads = 1;
  try {
    if (stripRows > 0) {
      if (threads > 1 && stripRows < rows.RowCount()) {
        // Rounded up, so the last strip takes the remainder: 1000 rows at 300 a strip make 4
        // strips, the last of rows 900 to 999.
        const uint64_t count = (rows.RowCount() + stripRows - 1) / stripRows;
        strips_.resize(count);
        for (uint64_t i = 0; i < count; ++i) {
          strips_[i].first = i * stripRows;
          strips_[i].last = i + 1 == count ? rows.RowCount() : (i + 1) * stripRows;
        }
        stripCount_ = count;
      }
      // Set before a thread exists, so no lock is needed; workers then pass their wait for a plan
      // at once.
      planned_ = true;
    } else if (threads > 1 && MaxStrips(rows.Bytes()) > 1) {
      if (!PlanStrips(threads)) return false;
    } else {
      planned_ = true;
    }
    // With one strip nothing runs side by side, so threads that helped with the probes are ended
    // before the single stream starts.
    if (strips_.size() <= 1) {
      StopWorkers();
      strips_.clear();
      return StartSingle();
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  ZlibStreamHeader(settings, header_);
  started_ = true;
  // Probing started the threads the strips can use; fixed strips start
  // them now.
  if (workers_.empty()) StartWorkers(threads - 1 < stripCount_ - 1 ? threads - 1 : unsigned(stripCount_ - 1));
  return true;
}

bool ImageDataEncoder::StartSingle() {
  chunk_.resize(chunkSize_);
  rowOut_.resize(rows_.LongestRow() + 1);
  singleCursor_.Reserve(rows_);
  // Here zlib writes the stream's header and checksum itself; the strips use raw deflate and get
  // both from this class.
  if (deflateInit2(&single_, settings_.level, Z_DEFLATED, settings_.windowBits, settings_.memLevel,
                   settings_.strategy) != Z_OK) {
    return false;
  }
  singleReady_ = true;
  stripCount_ = 1;
  started_ = true;
  return true;
}

// As many as the process's budget gives now: the strips are the same
// whatever the count, and the caller compresses what no worker claims.
void ImageDataEncoder::StartWorkers(unsigned count) {
  // Kept so that TopUpWorkers can ask for the rest later, if the budget gave fewer now.
  wantedWorkers_ = count;
  try {
    lease_ = std::make_unique<WorkerLease>(count);
    workers_.reserve(count);
    for (unsigned i = 0; i < lease_->Count(); ++i) workers_.emplace_back(&ImageDataEncoder::WorkerLoop, this);
  } catch (...) {
    // No thread, or no room to keep one: those started and the caller
    // share the work.
  }
  // Starting a thread may have failed, so the lease is cut to the threads that really run.
  if (lease_) lease_->Keep(static_cast<unsigned>(workers_.size()));
}

void ImageDataEncoder::TopUpWorkers() {
  if (!lease_ || workers_.size() >= wantedWorkers_ || stop_.load()) return;
  if (nextStrip_.load() + 1 >= stripCount_) return;  // the caller takes the last itself
  const unsigned more = lease_->Add(wantedWorkers_ - static_cast<unsigned>(workers_.size()));
  try {
    for (unsigned i = 0; i < more; ++i) workers_.emplace_back(&ImageDataEncoder::WorkerLoop, this);
  } catch (...) {
    // As at the start: fewer workers.
  }
  lease_->Keep(static_cast<unsigned>(workers_.size()));
}

// Probes at the middle of kProbeCount equal parts of the data, on the
// threads that will take the strips. What they come to in one stream,
// scaled to the whole, and what a strip's start costs over that, are what
// the strips are counted by. Without an answer (memory ran out) the image
// is one strip.
bool ImageDataEncoder::PlanStrips(unsigned threads) {
  const uint64_t total = rows_.Bytes();
  const uint64_t most = MaxStrips(total);
  const uint64_t probes = most < kProbeCount ? most : kProbeCount;
  probes_.resize(probes);
  for (uint64_t i = 0; i < probes; ++i) {
    Probe& probe = probes_[i];
    // The row at the middle of part i: with 8 MiB and 8 probes a part is 1 MiB, and probe 0 starts
    // in the row at byte 524,288.
    probe.first = rows_.RowAt(total / probes * i + total / probes / 2);
    // The end is exclusive and covers the row holding the probe's last byte. With rows of 10,000
    // bytes a probe from row 50 ends at 54; those 40,000 bytes are cut to 32,768 by probe.bytes.
    const uint64_t last = rows_.RowAt(rows_.Offset(probe.first) + kProbeBytes - 1) + 1;
    probe.last = last < rows_.RowCount() ? last : rows_.RowCount();
    const uint64_t bytes = rows_.BytesOf(probe.first, probe.last);
    probe.bytes = bytes < kProbeBytes ? bytes : kProbeBytes;
  }
  // One less than the threads and than the most strips, as the caller works too: 8 threads and at
  // most 4 strips start 3 workers.
  StartWorkers(threads - 1 < most - 1 ? threads - 1 : unsigned(most - 1));
  while (ClaimProbe(callerSpace_, false)) {
  }
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // The caller found no probe left to claim, but workers may still be compressing theirs.
    planChanged_.wait(lock, [&] { return probesDone_ == probes_.size(); });
  }
  uint64_t in = 0, stream = 0;
  int64_t starts = 0;
  bool answered = true;
  for (const Probe& p : probes_) {
    answered = answered && p.ok;
    in += p.bytes;
    stream += p.stream;
    // Signed, because a probe can come out smaller as a strip than within one stream.
    starts += static_cast<int64_t>(p.strip) - static_cast<int64_t>(p.stream);
  }
  uint64_t count = 1;
  if (answered && in > 0) {
    // Worked in double, as the product could overflow 64 bits. If 256 KiB of probes gave 64 KiB, 8
    // MiB is estimated at 2 MiB; 8 probes costing 800 bytes more as strips put a boundary at 100.
    const uint64_t estimate = static_cast<uint64_t>(double(total) * double(stream) / double(in));
    count = StripCountFor(total, estimate, starts / static_cast<int64_t>(probes_.size()), settings_.level);
  }
  try {
    CutStrips(count);
  } catch (const std::bad_alloc&) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Workers may already be waiting for a plan; without this they would sleep on until stopped.
    planned_ = true;
    strips_.clear();
    planChanged_.notify_all();
    return false;
  }
  return true;
}

// count strips of equal filtered bytes, whole rows each; the threads take
// them from here.
void ImageDataEncoder::CutStrips(uint64_t count) {
  const uint64_t total = rows_.Bytes();
  if (count < 1) count = 1;
  std::vector<Strip> strips;
  uint64_t first = 0;
  for (uint64_t i = 0; i < count && first < rows_.RowCount(); ++i) {
    // Ends fall on row starts. 5 rows of 100 bytes in 3 strips aim at bytes 166 and 332, so the
    // strips are row 0, rows 1 to 2 and rows 3 to 4.
    uint64_t last = i + 1 == count ? rows_.RowCount() : rows_.RowAt(total / count * (i + 1));
    // With rows longer than a strip's share two ends can fall in the same row; each strip still
    // gets one row, and there may be fewer strips than count.
    if (last <= first) last = first + 1;
    Strip s;
    s.first = first;
    s.last = last;
    strips.push_back(s);
    first = last;
  }
  if (first < rows_.RowCount()) strips.back().last = rows_.RowCount();
  // The list was built outside the lock and is swapped in whole: running out of memory leaves
  // strips_ untouched, and no worker sees half a plan.
  std::lock_guard<std::mutex> lock(mutex_);
  strips_.swap(strips);
  // Zero for a single strip, so that waiting workers claim nothing and the caller can turn to the
  // single stream.
  stripCount_ = strips_.size() > 1 ? strips_.size() : 0;
  planned_ = true;
  planChanged_.notify_all();
}

bool ImageDataEncoder::NextPiece(const uint8_t** data, size_t* size) {
  // False means the end or a failure; Failed tells which.
  if (!started_ || failed_ || ended_) return false;
  bool more = singleReady_ ? NextSinglePiece(data, size) : NextStripPiece(data, size);
  if (!more) ended_ = true;
  return more;
}

// libpng's loop: deflate each filtered row with no flush, a full buffer is
// one piece, and after the last row finish with no input.
bool ImageDataEncoder::NextSinglePiece(const uint8_t** data, size_t* size) {
  // This state of the output fields is the mark left when the stream ended in the call before.
  if (finishing_ && single_.avail_out == 0 && single_.next_out == nullptr) return false;
  single_.next_out = chunk_.data();
  single_.avail_out = static_cast<uInt>(chunkSize_);
  for (;;) {
    int flush = Z_NO_FLUSH;
    // Input left over from a row that did not fit the last piece is used up before another row is
    // filtered, since rowOut_ still holds it.
    if (single_.avail_in == 0) {
      if (nextRow_ < rows_.RowCount()) {
        single_.avail_in = static_cast<uInt>(rows_.FilteredLength(nextRow_));
        singleCursor_.Filter(rows_, nextRow_++, rowOut_.data());
        single_.next_in = rowOut_.data();
      } else {
        finishing_ = true;
      }
    }
    if (finishing_) flush = Z_FINISH;
    int ret = deflate(&single_, flush);
    if (ret == Z_STREAM_END) {
      *data = chunk_.data();
      *size = chunkSize_ - single_.avail_out;
      // Marks the stream as ended, so the next call returns false without calling deflate again.
      single_.avail_out = 0;
      single_.next_out = nullptr;
      if (handed_++ == 0 && *size >= 2) OptimizeStreamHeader(chunk_.data(), rows_.LibpngDataSize());
      return *size > 0;
    }
    if (ret != Z_OK) {
      failed_ = true;
      return false;
    }
    if (single_.avail_out == 0) {
      *data = chunk_.data();
      *size = chunkSize_;
      if (handed_++ == 0) OptimizeStreamHeader(chunk_.data(), rows_.LibpngDataSize());
      return true;
    }
  }
}

bool ImageDataEncoder::NextStripPiece(const uint8_t** data, size_t* size) {
  // handed_ is the place in the sequence: with 3 strips, 0 is the header, 1 to 3 the strips, 4 the
  // trailer, and 5 ends it.
  uint64_t piece = handed_;
  if (piece == 0) {
    OptimizeStreamHeader(header_, rows_.LibpngDataSize());
    *data = header_;
    *size = 2;
    handed_++;
    return true;
  }
  // The strip handed out last is no longer needed.
  if (piece >= 2 && piece - 2 < stripCount_) {
    // A piece therefore stays valid only until the next call. The trailer's turn frees the last
    // strip.
    Strip& done = strips_[piece - 2];
    free(done.bytes);
    done.bytes = nullptr;
  }
  if (piece <= stripCount_) {
    uint64_t index = piece - 1;
    if (!WaitForStrip(index)) {
      failed_ = true;
      return false;
    }
    Strip& s = strips_[index];
    uint64_t length = rows_.BytesOf(s.first, s.last);
    // Each strip has a checksum of its own filtered bytes. Combining needs the length of the later
    // part before compression, not s.size, and works only in strip order.
    adler_ = index == 0 ? s.adler : adler32_combine(adler_, s.adler, static_cast<z_off_t>(length));
    *data = s.bytes;
    *size = s.size;
    handed_++;
    return true;
  }
  if (piece == stripCount_ + 1) {
    // The zlib format stores the checksum with its highest byte first.
    trailer_[0] = static_cast<uint8_t>(adler_ >> 24);
    trailer_[1] = static_cast<uint8_t>(adler_ >> 16);
    trailer_[2] = static_cast<uint8_t>(adler_ >> 8);
    trailer_[3] = static_cast<uint8_t>(adler_);
    *data = trailer_;
    *size = 4;
    handed_++;
    return true;
  }
  return false;
}

// Until strip index is done the caller compresses strips no thread has
// taken; a strip a thread could not compress (out of memory) it tries once
// itself.
bool ImageDataEncoder::WaitForStrip(uint64_t index) {
  for (;;) {
    int state;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      state = strips_[index].state;
    }
    if (state == kDone) return true;
    if (state == kFailed) {
      // Compressed into a local strip outside the lock. The false for worker means a set stop_
      // does not cut this attempt short.
      Strip retry;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        retry.first = strips_[index].first;
        retry.last = strips_[index].last;
      }
      bool ok = CompressRows(callerSpace_, retry.first, retry.last, retry, false);
      std::lock_guard<std::mutex> lock(mutex_);
      if (!ok) {
        free(retry.bytes);
        return false;
      }
      retry.state = kDone;
      strips_[index] = retry;
      return true;
    }
    TopUpWorkers();
    // This may be a later strip than the one awaited; the loop then looks at the awaited one
    // again.
    if (ClaimAndCompress(callerSpace_, false)) continue;
    // A strip a stopped thread had claimed is the caller's now.
    if (stop_.load()) {
      std::lock_guard<std::mutex> lock(mutex_);
      // No strip is left to claim and the threads have been joined, so nobody will finish this
      // one. Marking it failed sends the next round into the retry above.
      if (workers_.empty() && strips_[index].state != kDone) strips_[index].state = kFailed;
      continue;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    stripDone_.wait(lock, [&] { return strips_[index].state == kDone || strips_[index].state == kFailed; });
  }
}

bool ImageDataEncoder::ClaimProbe(Workspace& ws, bool worker) {
  if (worker && stop_.load()) return false;
  // Each index goes to one thread only. The counter runs on past the end, which just turns later
  // callers away.
  size_t index = nextProbe_.fetch_add(1);
  if (index >= probes_.size()) return false;
  Probe probe;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    probe = probes_[index];
  }
  Strip strip, stream;
  // The same rows twice: first with the window as a dictionary, as a real strip starts, then with
  // the window compressed ahead of them. The difference in size is what the strip's start costs.
  probe.ok = CompressRows(ws, probe.first, probe.last, strip, false, probe.bytes) &&
             CompressRows(ws, probe.first, probe.last, stream, false, probe.bytes, true);
  probe.strip = strip.size;
  probe.stream = stream.size;
  free(strip.bytes);
  free(stream.bytes);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    probes_[index] = probe;
    // Counted even when compression failed, or PlanStrips would wait forever.
    probesDone_++;
  }
  planChanged_.notify_all();
  return true;
}

bool ImageDataEncoder::ClaimAndCompress(Workspace& ws, bool worker) {
  // Only workers heed stop_; the caller goes on claiming after they are stopped and finishes the
  // work alone.
  if (worker && stop_.load()) return false;
  uint64_t index = nextStrip_.fetch_add(1);
  if (index >= stripCount_) return false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    strips_[index].state = kClaimed;
  }
  Compress(ws, index, worker);
  return true;
}

void ImageDataEncoder::Compress(Workspace& ws, uint64_t index, bool worker) {
  Strip result;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    result.first = strips_[index].first;
    result.last = strips_[index].last;
  }
  // Runs without the lock, so strips are compressed side by side; only the bounds and the result
  // are exchanged under it.
  bool ok = CompressRows(ws, result.first, result.last, result, worker);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Strip& s = strips_[index];
    if (ok) {
      // The buffer now belongs to strips_, to be freed by NextStripPiece or the destructor.
      s.bytes = result.bytes;
      s.size = result.size;
      s.adler = result.adler;
      s.state = kDone;
    } else {
      free(result.bytes);
      s.state = kFailed;
    }
  }
  stripDone_.notify_all();
}

void ImageDataEncoder::WorkerLoop() {
  Workspace ws;
  // With fixed strips there are no probes, and this ends at once.
  while (ClaimProbe(ws, true)) {
  }
  {
    std::unique_lock<std::mutex> lock(mutex_);
    planChanged_.wait(lock, [&] { return planned_ || stop_.load(); });
  }
  while (ClaimAndCompress(ws, true)) {
  }
}

// Compresses rows first up to, not including, last into a malloc'd buffer in out. On failure
// out.bytes may hold a partial buffer, which the caller must free. inputLimit cuts the input, even
// inside a row, and asInOneStream changes only how the window before the rows is given to zlib.
bool ImageDataEncoder::CompressRows(Workspace& ws, uint64_t first, uint64_t last, Strip& out, bool worker,
                                    uint64_t inputLimit, bool asInOneStream) {
  // A probe has a limit, so it ends in a flush like an inner strip even when it reaches the last
  // row.
  const bool final = last == rows_.RowCount() && inputLimit == UINT64_MAX;
  try {
    ws.cursor.Reserve(rows_);
    ws.filtered.resize(rows_.LongestRow() + 1);
    // The window before the strip, of whole rows, filtered as the strip's
    // own rows will be.
    const size_t window = size_t(1) << settings_.windowBits;
    const uint64_t before = rows_.Offset(first);
    // Less than a window near the start of the data, and nothing for the first strip.
    const size_t dictionaryBytes = before < window ? static_cast<size_t>(before) : window;
    const uint64_t firstDictionaryRow = rows_.RowAt(before - dictionaryBytes);
    const size_t dictionaryRowBytes = static_cast<size_t>(rows_.BytesOf(firstDictionaryRow, first));
    ws.dictionary.resize(dictionaryRowBytes);
    for (uint64_t row = firstDictionaryRow, at = 0; row < first; ++row) {
      ws.cursor.Filter(rows_, row, ws.dictionary.data() + at);
      at += rows_.FilteredLength(row);
    }
    if (!ws.zsReady) {
      // Negative window bits select raw deflate, without header or checksum, so the strips' bytes
      // can simply follow one another.
      if (deflateInit2(&ws.zs, settings_.level, Z_DEFLATED, -settings_.windowBits, settings_.memLevel,
                       settings_.strategy) != Z_OK) {
        return false;
      }
      ws.zsReady = true;
    } else if (deflateReset(&ws.zs) != Z_OK) {
      return false;
    }
    // Whole rows were filtered, so the surplus in front is skipped: with rows of 10,000 bytes and
    // a 32 KiB window before row 100, rows 96 to 99 give 40,000 bytes and the first 7,232 are left
    // out.
    const uint8_t* dictionary = ws.dictionary.data() + dictionaryRowBytes - dictionaryBytes;
    if (asInOneStream && dictionaryBytes > 0) {
      // The window compressed, its output dropped: zlib's match search is
      // then as it would be in one stream, which a dictionary does not give.
      ws.primed.resize(deflateBound(&ws.zs, static_cast<uLong>(dictionaryBytes)) + kFlushSlack);
      ws.zs.next_in = const_cast<Bytef*>(dictionary);  // zlib reads it only
      ws.zs.avail_in = static_cast<uInt>(dictionaryBytes);
      do {
        ws.zs.next_out = ws.primed.data();
        ws.zs.avail_out = static_cast<uInt>(ws.primed.size());
        if (deflate(&ws.zs, Z_SYNC_FLUSH) != Z_OK) return false;
      } while (ws.zs.avail_out == 0);
    } else if (dictionaryBytes > 0 &&
               deflateSetDictionary(&ws.zs, dictionary, static_cast<uInt>(dictionaryBytes)) != Z_OK) {
      return false;
    }
    uint64_t input = rows_.BytesOf(first, last);
    if (input > inputLimit) input = inputLimit;
    size_t capacity = deflateBound(&ws.zs, static_cast<uLong>(input)) + kFlushSlack;
    out.bytes = static_cast<uint8_t*>(malloc(capacity));
    if (!out.bytes) return false;
    out.adler = adler32(0L, nullptr, 0);
    ws.zs.next_out = out.bytes;
    ws.zs.avail_out = static_cast<uInt>(capacity);
    uint64_t fed = 0;
    // One round more than there are rows: the round at last feeds nothing and only flushes or
    // finishes.
    for (uint64_t row = first; row <= last; ++row) {
      // Checked at each row so that StopWorkers need not wait for a whole strip. The strip is then
      // marked failed and the caller compresses it.
      if (worker && stop_.load()) return false;
      int flush = Z_NO_FLUSH;
      if (row < last && fed < inputLimit) {
        size_t length = rows_.FilteredLength(row);
        ws.cursor.Filter(rows_, row, ws.filtered.data());
        if (length > inputLimit - fed) length = static_cast<size_t>(inputLimit - fed);
        fed += length;
        out.adler = adler32(out.adler, ws.filtered.data(), static_cast<uInt>(length));
        ws.zs.next_in = ws.filtered.data();
        ws.zs.avail_in = static_cast<uInt>(length);
      } else {
        // A sync flush ends on a byte boundary without marking a final block, so the next strip
        // can be appended; only the last strip closes the deflate stream.
        flush = final ? Z_FINISH : Z_SYNC_FLUSH;
        // Ends the row loop after this round, also when the limit was reached early.
        row = last;
      }
      for (;;) {
        if (ws.zs.avail_out == 0) {
          // deflateBound holds for any input; grow anyway rather than fail.
          size_t used = capacity;
          capacity += capacity / 2 + kFlushSlack;
          uint8_t* grown = static_cast<uint8_t*>(realloc(out.bytes, capacity));
          if (!grown) return false;
          out.bytes = grown;
          // realloc may have moved the buffer, so the output pointer is set anew behind the bytes
          // already written.
          ws.zs.next_out = grown + used;
          ws.zs.avail_out = static_cast<uInt>(capacity - used);
        }
        int ret = deflate(&ws.zs, flush);
        if (ret == Z_STREAM_END) break;
        // Z_BUF_ERROR only says that no progress was possible, as when the output is full, and is
        // no failure here.
        if (ret != Z_OK && ret != Z_BUF_ERROR) return false;
        if (flush == Z_NO_FLUSH && ws.zs.avail_in == 0) break;
        // A flush is complete only if output space is left over; with none, the buffer grows and
        // deflate is called again.
        if (flush == Z_SYNC_FLUSH && ws.zs.avail_out > 0) break;
      }
    }
    out.size = capacity - ws.zs.avail_out;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
