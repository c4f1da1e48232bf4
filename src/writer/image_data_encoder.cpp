/*
 * Turns image rows into one zlib stream that the caller collects in order through repeated
 * NextPiece calls. Start picks one of two paths: a single deflate stream fed on demand, or strips
 * that the workers and the caller claim from a shared counter. A strip's state changes under the
 * mutex, and a condition variable wakes the caller once the strip it needs is done or has failed.
 * Start must succeed before the first NextPiece, and the rows must stay readable while workers run
 * or pieces are still being produced.
 */
#include "writer/image_data_encoder.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// A sync flush adds an empty stored block; zlib may hold back a few bits.
constexpr size_t kFlushSlack = 64;

}  // namespace

ImageDataEncoder::Workspace::~Workspace() {
  if (zsReady) deflateEnd(&zs);
}

// Workers write to strips_, so they are joined before the buffers are freed. Strips released
// earlier hold null, which free ignores.
ImageDataEncoder::~ImageDataEncoder() {
  StopWorkers();
  for (Strip& s : strips_) free(s.bytes);
  if (singleReady_) deflateEnd(&single_);
}

void ImageDataEncoder::StopWorkers() {
  if (workers_.empty()) return;
  stop_.store(true);
  for (std::thread& t : workers_) {
    if (t.joinable()) t.join();
  }
  // WaitForStrip takes an empty list as the sign that no thread can still be working on a strip.
  workers_.clear();
}

bool ImageDataEncoder::Start(const EncoderImage& image, const DeflateSettings& settings, unsigned threads,
                             size_t chunkSize, uint32_t stripRows) {
  // A height of 0 would make stripRows 0 and the second division below would divide by zero.
  if (started_ || image.height == 0 || image.filter.rowBytes == 0 || chunkSize == 0) return false;
  image_ = image;
  settings_ = settings;
  chunkSize_ = chunkSize;
  if (threads == 0) threads = 1;
  // Both divisions round up: 10 rows on 4 threads give 3 rows a strip, so 4 strips of 3, 3, 3 and
  // 1 rows.
  if (stripRows == 0) stripRows = (image.height + threads - 1) / threads;
  uint32_t strips = (image.height + stripRows - 1) / stripRows;
  try {
    zeroRow_.assign(image.filter.rowBytes, 0);
    if (threads == 1 || strips <= 1) {
      chunk_.resize(chunkSize);
      // A filtered row is one byte longer than the image row, because PNG puts the filter type in
      // front of it.
      rowOut_.resize(image.filter.rowBytes + 1);
      rowScratch_.resize(image.filter.rowBytes + 1);
      if (deflateInit2(&single_, settings.level, Z_DEFLATED, settings.windowBits, settings.memLevel,
                       settings.strategy) != Z_OK) {
        return false;
      }
      singleReady_ = true;
      stripCount_ = 1;
      started_ = true;
      return true;
    }
    strips_.resize(strips);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Workers read these fields and the size of strips_ without the lock, so all of them are set
  // before the first thread starts and stay fixed afterwards.
  stripCount_ = strips;
  stripRows_ = stripRows;
  ZlibStreamHeader(settings, header_);
  started_ = true;
  // The caller compresses too, so it counts as one thread: 4 threads and 10 strips start 3
  // workers, 8 threads and 3 strips start 2.
  unsigned wanted = threads < strips ? threads - 1 : strips - 1;
  try {
    workers_.reserve(wanted);
    for (unsigned i = 0; i < wanted; ++i) workers_.emplace_back(&ImageDataEncoder::WorkerLoop, this);
  } catch (...) {
    // No thread, or no room to keep one: those started and the caller
    // share the strips.
  }
  return true;
}

bool ImageDataEncoder::NextPiece(const uint8_t** data, size_t* size) {
  if (!started_ || failed_ || ended_) return false;
  bool more = singleReady_ ? NextSinglePiece(data, size) : NextStripPiece(data, size);
  // End and failure both latch here, so later calls return false without touching the zlib state
  // again.
  if (!more) ended_ = true;
  return more;
}

// The row above the first one counts as all zeros. Filtering reads the unfiltered row above, not a
// filtered one, which is why strips can be filtered independently.
void ImageDataEncoder::FilterImageRow(uint32_t y, uint8_t* out, uint8_t* scratch) const {
  const uint8_t* prev = y == 0 ? zeroRow_.data() : image_.rows[y - 1];
  FilterRow(image_.filter, image_.rows[y], prev, out, scratch);
}

// libpng's loop: deflate each filtered row with no flush, a full buffer is
// one piece, and after the last row finish with no input.
bool ImageDataEncoder::NextSinglePiece(const uint8_t** data, size_t* size) {
  // A null next_out marks a stream that has ended. A piece that merely filled the chunk also
  // leaves avail_out at 0, but its next_out points just past the buffer.
  if (finishing_ && single_.avail_out == 0 && single_.next_out == nullptr) return false;
  single_.next_out = chunk_.data();
  single_.avail_out = static_cast<uInt>(chunkSize_);
  for (;;) {
    int flush = Z_NO_FLUSH;
    // next_in points into rowOut_, so the next row is filtered only when deflate has used up the
    // last one. A row half read when the chunk fills is continued on the next call.
    if (single_.avail_in == 0) {
      if (nextRow_ < image_.height) {
        FilterImageRow(nextRow_++, rowOut_.data(), rowScratch_.data());
        single_.next_in = rowOut_.data();
        single_.avail_in = static_cast<uInt>(rowOut_.size());
      } else {
        finishing_ = true;
      }
    }
    if (finishing_) flush = Z_FINISH;
    int ret = deflate(&single_, flush);
    if (ret == Z_STREAM_END) {
      *data = chunk_.data();
      *size = chunkSize_ - single_.avail_out;
      single_.avail_out = 0;
      single_.next_out = nullptr;
      if (handed_++ == 0 && *size >= 2) {
        OptimizeStreamHeader(chunk_.data(), LibpngImageDataSize(image_.filter.rowBytes, image_.height));
      }
      return *size > 0;
    }
    if (ret != Z_OK) {
      failed_ = true;
      return false;
    }
    if (single_.avail_out == 0) {
      *data = chunk_.data();
      *size = chunkSize_;
      if (handed_++ == 0) {
        OptimizeStreamHeader(chunk_.data(), LibpngImageDataSize(image_.filter.rowBytes, image_.height));
      }
      return true;
    }
  }
}

bool ImageDataEncoder::NextStripPiece(const uint8_t** data, size_t* size) {
  // handed_ selects the piece: with 3 strips, 0 is the header, 1 to 3 are the strips, 4 is the
  // trailer, and 5 ends the stream.
  uint32_t piece = handed_;
  if (piece == 0) {
    OptimizeStreamHeader(header_, LibpngImageDataSize(image_.filter.rowBytes, image_.height));
    *data = header_;
    *size = 2;
    handed_++;
    return true;
  }
  // The strip handed out last is no longer needed.
  if (piece >= 2 && piece - 2 < stripCount_) {
    Strip& done = strips_[piece - 2];
    free(done.bytes);
    done.bytes = nullptr;
  }
  if (piece <= stripCount_) {
    uint32_t index = piece - 1;
    if (!WaitForStrip(index)) {
      failed_ = true;
      return false;
    }
    Strip& s = strips_[index];
    uint32_t first = index * stripRows_;
    uint32_t rows = image_.height - first < stripRows_ ? image_.height - first : stripRows_;
    size_t length = static_cast<size_t>(rows) * (image_.filter.rowBytes + 1);
    // Combining needs the uncompressed length of the strip being appended, filter bytes included.
    // With 10 rows in strips of 4, the strip at index 2 starts at row 8 and counts 2 rows.
    adler_ = index == 0 ? s.adler : adler32_combine(adler_, s.adler, static_cast<z_off_t>(length));
    *data = s.bytes;
    *size = s.size;
    handed_++;
    return true;
  }
  if (piece == stripCount_ + 1) {
    // The zlib format stores the checksum with its most significant byte first.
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
bool ImageDataEncoder::WaitForStrip(uint32_t index) {
  for (;;) {
    int state;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      state = strips_[index].state;
    }
    if (state == kDone) return true;
    if (state == kFailed) {
      // The retry runs outside the lock into a local strip, so workers can still publish their
      // results. On success the buffer passes to strips_, on failure it is freed here.
      Strip retry;
      bool ok = CompressStrip(callerSpace_, index, retry, false);
      std::lock_guard<std::mutex> lock(mutex_);
      if (!ok) {
        free(retry.bytes);
        return false;
      }
      retry.state = kDone;
      strips_[index] = retry;
      return true;
    }
    // The strip claimed may be a later one than index; that work is needed anyway, and the state
    // of index is looked at again afterwards.
    if (ClaimAndCompress(callerSpace_, false)) continue;
    // A strip a stopped thread had claimed is the caller's now.
    if (stop_.load()) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (workers_.empty() && strips_[index].state != kDone) strips_[index].state = kFailed;
      continue;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    stripDone_.wait(lock, [&] { return strips_[index].state == kDone || strips_[index].state == kFailed; });
  }
}

bool ImageDataEncoder::ClaimAndCompress(Workspace& ws, bool worker) {
  // The stop flag is tested before the counter moves, because a number once taken is not given out
  // again. A worker that stops after claiming leaves its strip failed, and the caller then redoes
  // it.
  if (worker && stop_.load()) return false;
  uint32_t index = nextStrip_.fetch_add(1);
  if (index >= stripCount_) return false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    strips_[index].state = kClaimed;
  }
  Compress(ws, index, worker);
  return true;
}

void ImageDataEncoder::Compress(Workspace& ws, uint32_t index, bool worker) {
  Strip result;
  bool ok = CompressStrip(ws, index, result, worker);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Strip& s = strips_[index];
    if (ok) {
      s.bytes = result.bytes;
      s.size = result.size;
      s.adler = result.adler;
      s.state = kDone;
    } else {
      // CompressStrip may fail with a partly filled buffer, so whoever called it frees it.
      free(result.bytes);
      s.state = kFailed;
    }
  }
  stripDone_.notify_all();
}

void ImageDataEncoder::WorkerLoop() {
  Workspace ws;
  while (ClaimAndCompress(ws, true)) {
  }
}

bool ImageDataEncoder::CompressStrip(Workspace& ws, uint32_t index, Strip& out, bool worker) {
  const size_t filtered = image_.filter.rowBytes + 1;
  const uint32_t first = index * stripRows_;
  const uint32_t last = image_.height - first < stripRows_ ? image_.height : first + stripRows_;
  const bool final = last == image_.height;
  try {
    ws.filtered.resize(filtered);
    ws.scratch.resize(filtered);
    // The dictionary is the last window of filtered bytes before the strip, rounded up to whole
    // rows. With a 32768-byte window, 1001-byte filtered rows and first at 100, rows 67 to 99 are
    // filtered again (33033 bytes) and the first 265 bytes are skipped below.
    size_t window = size_t(1) << settings_.windowBits;
    size_t dictionaryBytes = 0;
    uint32_t dictionaryRows = 0;
    if (first > 0) {
      uint64_t before = static_cast<uint64_t>(first) * filtered;
      dictionaryBytes = before < window ? static_cast<size_t>(before) : window;
      dictionaryRows = static_cast<uint32_t>((dictionaryBytes + filtered - 1) / filtered);
      ws.dictionary.resize(static_cast<size_t>(dictionaryRows) * filtered);
      for (uint32_t i = 0; i < dictionaryRows; ++i) {
        FilterImageRow(first - dictionaryRows + i, ws.dictionary.data() + i * filtered, ws.scratch.data());
      }
    }
    if (!ws.zsReady) {
      // Negative window bits select raw deflate: a strip carries no zlib header or checksum, since
      // NextStripPiece supplies one of each for the whole stream.
      if (deflateInit2(&ws.zs, settings_.level, Z_DEFLATED, -settings_.windowBits, settings_.memLevel,
                       settings_.strategy) != Z_OK) {
        return false;
      }
      ws.zsReady = true;
    } else if (deflateReset(&ws.zs) != Z_OK) {
      return false;
    }
    // The reset drops the previous strip's history, so the dictionary is set after it and before
    // the first deflate call.
    if (dictionaryBytes > 0 &&
        deflateSetDictionary(&ws.zs, ws.dictionary.data() + ws.dictionary.size() - dictionaryBytes,
                             static_cast<uInt>(dictionaryBytes)) != Z_OK) {
      return false;
    }
    size_t input = static_cast<size_t>(last - first) * filtered;
    size_t capacity = deflateBound(&ws.zs, static_cast<uLong>(input)) + kFlushSlack;
    out.bytes = static_cast<uint8_t*>(malloc(capacity));
    if (!out.bytes) return false;
    out.adler = adler32(0L, nullptr, 0);
    ws.zs.next_out = out.bytes;
    ws.zs.avail_out = static_cast<uInt>(capacity);
    // The extra turn at y == last feeds no row; it only flushes or finishes what deflate still
    // holds.
    for (uint32_t y = first; y <= last; ++y) {
      // Testing once a row bounds how long StopWorkers has to wait. The caller passes worker
      // false, so its own work goes on after a stop.
      if (worker && stop_.load()) return false;
      int flush = Z_NO_FLUSH;
      if (y < last) {
        FilterImageRow(y, ws.filtered.data(), ws.scratch.data());
        out.adler = adler32(out.adler, ws.filtered.data(), static_cast<uInt>(filtered));
        ws.zs.next_in = ws.filtered.data();
        ws.zs.avail_in = static_cast<uInt>(filtered);
      } else {
        flush = final ? Z_FINISH : Z_SYNC_FLUSH;
      }
      // Each flush mode has its own exit: no flush when the input is used up, sync flush when
      // output space is left over, finish at the end of the stream. Z_BUF_ERROR only means that no
      // progress was possible, so it is not a failure.
      for (;;) {
        if (ws.zs.avail_out == 0) {
          // deflateBound holds for any input; grow anyway rather than fail.
          size_t used = capacity;
          capacity += capacity / 2 + kFlushSlack;
          uint8_t* grown = static_cast<uint8_t*>(realloc(out.bytes, capacity));
          if (!grown) return false;
          out.bytes = grown;
          ws.zs.next_out = grown + used;
          ws.zs.avail_out = static_cast<uInt>(capacity - used);
        }
        int ret = deflate(&ws.zs, flush);
        if (ret == Z_STREAM_END) break;
        if (ret != Z_OK && ret != Z_BUF_ERROR) return false;
        if (flush == Z_NO_FLUSH && ws.zs.avail_in == 0) break;
        if (flush == Z_SYNC_FLUSH && ws.zs.avail_out > 0) break;
      }
    }
    out.size = capacity - ws.zs.avail_out;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
