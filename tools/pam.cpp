/*
 * Reads PAM images with one byte a sample, and writes them with one or two, either whole or a band
 * of rows at a time. Both ways of reading share one header parser, which tells a header that is
 * cut short from a wrong one, so that PamReader can bring more bytes until it is complete. After
 * Open, rows come in sequence through the reader's own handle, or from any position through
 * handles the callers open. Both ways of writing make rows through a callback and replace the path
 * only once the image is complete.
 */
#include "pam.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/file_open.h"

namespace {

struct TupleType {
  const char* name;
  int depth;
};
// ParsePamHeader searches this by name, or by depth when the file gives no TUPLTYPE. The depths
// must stay distinct for the second search to have one answer.
constexpr TupleType kTupleTypes[] = {{"GRAYSCALE", 1}, {"GRAYSCALE_ALPHA", 2}, {"RGB", 3}, {"RGB_ALPHA", 4}};

// A decimal number of at most 10 digits, so that it cannot overflow.
bool ParseCount(const std::string& text, long long& value) {
  // Leading zeros count towards the ten digits, so 00000000255 is refused.
  if (text.empty() || text.size() > 10) return false;
  value = 0;
  for (char c : text) {
    // Signs and blanks inside the text are refused as well. value may have changed by then: "12x"
    // leaves 12 in it, so it means nothing after false.
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

std::string Trim(const std::string& text) {
  // The carriage return is in the set so that header lines ending in CR LF are read like those
  // ending in LF.
  size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

// The rows of height, made by fill a band at a time and written to stream.
// Past a few bands, the next band is made on a thread of its own while the
// last is written, so that making them costs no time of its own.
void WriteBands(FILE* stream, int height, int bandRows, size_t rowBytes,
                const std::function<void(int y, uint8_t* row)>& fill) {
  // Rounded up, so that a last, shorter band counts: 1000 rows in bands of 300 make 4 bands, the
  // last with 100 rows.
  const int bands = (height + bandRows - 1) / bandRows;
  const size_t bandBytes = rowBytes * static_cast<size_t>(std::min(bandRows, height));
  auto make = [&](int band, uint8_t* rows) {
    const int y = band * bandRows, count = std::min(bandRows, height - y);
    for (int i = 0; i < count; ++i) fill(y + i, rows + rowBytes * i);
    return rowBytes * count;
  };
  constexpr int kSlots = 3;
  // Up to three bands are made and written in turn in a single slot. From four on, three slots
  // form a ring in which band b uses slot b % 3, so band 4 goes into slot 1.
  std::vector<uint8_t> slots(bandBytes * (bands > kSlots ? kSlots : 1));
  auto inOrder = [&] {
    for (int band = 0; band < bands && !std::ferror(stream); ++band)
      std::fwrite(slots.data(), 1, make(band, slots.data()), stream);
  };
  if (bands <= kSlots) return inOrder();
  std::mutex lock;
  std::condition_variable changed;
  // made and written count finished bands. Together with stop and failure they are shared by both
  // threads and touched only under lock while the maker runs.
  int made = 0, written = 0;
  bool stop = false;
  std::vector<size_t> sizes(kSlots);
  std::exception_ptr failure;
  auto maker = [&] {
    try {
      for (int band = 0; band < bands; ++band) {
        {
          std::unique_lock<std::mutex> hold(lock);
          // A slot is free once the band three before has been written. With written at 2, bands
          // 2, 3 and 4 may fill the ring; band 5 would overwrite band 2, so it waits until written
          // is 3.
          changed.wait(hold, [&] { return stop || band - written < kSlots; });
          if (stop) return;
        }
        // Made without holding the lock, so that the other thread can write meanwhile. The writer
        // leaves this slot and its size alone until made is raised below.
        sizes[band % kSlots] = make(band, slots.data() + bandBytes * (band % kSlots));
        std::lock_guard<std::mutex> hold(lock);
        made = band + 1;
        changed.notify_all();
      }
    } catch (...) {
      // An exception that left the thread's function would end the program. It is kept here and
      // thrown again on the calling thread after the join.
      std::lock_guard<std::mutex> hold(lock);
      failure = std::current_exception();
      changed.notify_all();
    }
  };
  std::thread thread;
  try {
    thread = std::thread(maker);
  } catch (const std::system_error&) {
    // No thread could be started, so no band has been made yet and the plain loop can do the whole
    // image.
    return inOrder();
  }
  for (int band = 0; band < bands && !std::ferror(stream); ++band) {
    {
      std::unique_lock<std::mutex> hold(lock);
      // Waking on failure as well keeps this from waiting for a band that will never come. Bands
      // finished before the failure are still written; the test below stops at the first missing
      // one.
      changed.wait(hold, [&] { return made > band || failure; });
      if (made <= band) break;
    }
    std::fwrite(slots.data() + bandBytes * (band % kSlots), 1, sizes[band % kSlots], stream);
    std::lock_guard<std::mutex> hold(lock);
    // Raised only after fwrite has returned, because it hands the slot back to the maker.
    written = band + 1;
    changed.notify_all();
  }
  {
    std::lock_guard<std::mutex> hold(lock);
    // When a write error ends the loop early, the maker may be waiting for a free slot. Without
    // stop it would wait forever, and so would the join.
    stop = true;
    changed.notify_all();
  }
  // The join comes before the rethrow: destroying a thread that has not been joined ends the
  // program. After it, failure can be read without the lock.
  thread.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

PamHeader ParsePamHeader(const uint8_t* bytes, size_t size, PamImage& image, size_t& headerSize,
                         std::string& error) {
  // Emptied first, so that after Short or Bad no size from an earlier call remains. headerSize is
  // set only with Ok.
  image = PamImage();
  size_t pos = 0;
  auto nextLine = [&](std::string& line) {
    if (pos >= size) return false;
    const uint8_t* start = bytes + pos;
    const void* newline = std::memchr(start, '\n', size - pos);
    if (!newline) return false;  // a header line always ends with a line feed
    size_t length = static_cast<const uint8_t*>(newline) - start;
    line.assign(reinterpret_cast<const char*>(start), length);
    pos += length + 1;
    return true;
  };

  std::string line;
  // Without a line feed the answer is Short whatever the bytes are, as more of them may follow.
  // The error text matters only to a caller that has no more to give.
  if (!nextLine(line)) {
    error = size < 3 ? "not a PAM file: too short" : "not a PAM file: it does not begin with P7";
    return PamHeader::Short;
  }
  if (Trim(line) != "P7") {
    error = "not a PAM file: it does not begin with P7";
    return PamHeader::Bad;
  }
  std::map<std::string, long long> numbers;
  std::string tupleType;
  bool ended = false;
  while (nextLine(line)) {
    std::string text = Trim(line);
    if (text.empty() || text[0] == '#') continue;
    if (text == "ENDHDR") {
      ended = true;
      break;
    }
    size_t blank = text.find_first_of(" \t");
    std::string key = text.substr(0, blank);
    std::string value = blank == std::string::npos ? "" : Trim(text.substr(blank));
    if (key == "TUPLTYPE") {
      if (value.empty()) {
        error = "PAM header: TUPLTYPE without a value";
        return PamHeader::Bad;
      }
      // Several TUPLTYPE lines are joined with a blank: "RGB" and "ALPHA" become "RGB ALPHA",
      // which matches no name in the table and is refused below.
      tupleType += (tupleType.empty() ? "" : " ") + value;
      continue;
    }
    if (key != "WIDTH" && key != "HEIGHT" && key != "DEPTH" && key != "MAXVAL") {
      error = "PAM header: unknown line '" + text + "'";
      return PamHeader::Bad;
    }
    long long number = 0;
    if (!ParseCount(value, number)) {
      error = "PAM header: " + key + " '" + value + "' is not a number";
      return PamHeader::Bad;
    }
    if (numbers.count(key)) {
      error = "PAM header: " + key + " given twice";
      return PamHeader::Bad;
    }
    numbers[key] = number;
  }
  // The lines ran out before ENDHDR, which more bytes may cure, hence Short. A wrong line has
  // already returned Bad above, without waiting for the rest.
  if (!ended) {
    error = "truncated PAM header: no ENDHDR line";
    return PamHeader::Short;
  }
  for (const char* key : {"WIDTH", "HEIGHT", "DEPTH", "MAXVAL"}) {
    if (!numbers.count(key)) {
      error = std::string("PAM header: no ") + key;
      return PamHeader::Bad;
    }
  }
  if (numbers["MAXVAL"] != 255) {
    error = "PAM header: MAXVAL " + std::to_string(numbers["MAXVAL"]) + " is not supported (only 255)";
    return PamHeader::Bad;
  }
  long long width = numbers["WIDTH"], height = numbers["HEIGHT"], depth = numbers["DEPTH"];
  if (width < 1 || height < 1 || width > kPamMaxSide || height > kPamMaxSide) {
    error = "PAM header: size " + std::to_string(width) + " x " + std::to_string(height) +
            " is outside 1 to " + std::to_string(kPamMaxSide);
    return PamHeader::Bad;
  }
  const TupleType* type = nullptr;
  for (const TupleType& candidate : kTupleTypes) {
    // Without a TUPLTYPE the depth picks the type, so DEPTH 3 alone means RGB. With one, the name
    // decides and the depth is compared afterwards.
    if (tupleType.empty() ? candidate.depth == depth : tupleType == candidate.name) type = &candidate;
  }
  if (!type) {
    error = tupleType.empty() ? "PAM header: DEPTH " + std::to_string(depth) + " is not supported"
                              : "PAM header: TUPLTYPE " + tupleType + " is not supported";
    return PamHeader::Bad;
  }
  if (type->depth != depth) {
    error = "PAM header: DEPTH " + std::to_string(depth) + " does not match TUPLTYPE " + type->name + " (" +
            std::to_string(type->depth) + ")";
    return PamHeader::Bad;
  }
  // Each factor is at most 10^6 and depth at most 4: no overflow in 64 bits.
  long long samples = width * height * depth;
  // The side limits alone would let huge images through: 30000 x 30000 with depth 4 is
  // 3,600,000,000 bytes, above the limit of 1,073,741,824.
  if (samples > kPamMaxBytes) {
    error = "PAM image too large: " + std::to_string(samples) + " bytes of samples";
    return PamHeader::Bad;
  }
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.depth = static_cast<int>(depth);
  image.tupleType = type->name;
  // pos now stands just behind the line feed of the ENDHDR line, where the pixels begin.
  headerSize = pos;
  return PamHeader::Ok;
}

namespace {

std::string Truncated(const PamImage& image, size_t found) {
  return "truncated PAM pixel data: expected " + std::to_string(image.Bytes()) + " bytes, found " +
         std::to_string(found);
}

}  // namespace

bool ParsePam(std::vector<uint8_t> bytes, PamImage& image, std::string& error) {
  size_t pos = 0;
  if (ParsePamHeader(bytes.data(), bytes.size(), image, pos, error) != PamHeader::Ok) return false;
  const size_t size = image.Bytes();
  // pos never exceeds the size, so the subtraction cannot wrap. Bytes beyond the image are
  // accepted and cut off below.
  if (bytes.size() - pos < size) {
    error = Truncated(image, bytes.size() - pos);
    return false;
  }
  // The file's own buffer becomes the pixels: no second copy of the image.
  bytes.resize(pos + size);
  // Moves the pixels to the front over the header. The tail is cut first, so it is not moved
  // along.
  bytes.erase(bytes.begin(), bytes.begin() + pos);
  image.pixels = std::move(bytes);
  return true;
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  bytes.clear();
  FILE* file = OpenUTF8File(path.c_str(), "rb");
  if (!file) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  // One allocation of the file's size where it has one; pipes grow as read.
  if (std::fseek(file, 0, SEEK_END) == 0) {
    long size = std::ftell(file);
    // The size is only a hint for the allocation; the loop below reads to the real end of the
    // file.
    if (size > 0) bytes.reserve(static_cast<size_t>(size));
    std::rewind(file);
  }
  uint8_t buffer[65536];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + count);
  // fread returns 0 both at the end and on an error. Only the stream can tell which, so it is
  // asked before it is closed.
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) error = "cannot read " + path;
  return !failed;
}

bool ReadPam(const std::string& path, PamImage& image, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, bytes, error)) return false;
  if (!ParsePam(std::move(bytes), image, error)) {
    // ParsePam does not know the path, so it is added here; ReadFileBytes has already put it in
    // its own messages.
    error = path + ": " + error;
    return false;
  }
  return true;
}

PamReader::~PamReader() {
  if (file_) std::fclose(file_);
}

bool PamReader::Open(const std::string& path, std::string& error) {
  path_ = path;
  file_ = OpenUTF8File(path.c_str(), "rb");
  if (!file_) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  // Stays -1 for a pipe. The check for missing pixels is then skipped, and CanReadAt stays false.
  long long fileSize = -1;
  if (std::fseek(file_, 0, SEEK_END) == 0) {
    fileSize = std::ftell(file_);
    std::rewind(file_);
  }
  // Read until the header is whole: it is short, but comments may make it long.
  std::vector<uint8_t> bytes;
  size_t headerSize = 0;
  for (;;) {
    uint8_t chunk[4096];
    const size_t count = std::fread(chunk, 1, sizeof chunk, file_);
    if (std::ferror(file_)) {
      error = "cannot read " + path;
      return false;
    }
    bytes.insert(bytes.end(), chunk, chunk + count);
    const PamHeader parsed = ParsePamHeader(bytes.data(), bytes.size(), header_, headerSize, error);
    if (parsed == PamHeader::Ok) break;
    // Short is final only when fread brought nothing more; otherwise the next turn adds a chunk
    // and parses again from the first byte.
    if (parsed == PamHeader::Bad || count == 0) {
      error = path + ": " + error;
      return false;
    }
  }
  if (fileSize >= 0 && static_cast<unsigned long long>(fileSize) - headerSize < header_.Bytes()) {
    error = path + ": " + Truncated(header_, static_cast<size_t>(fileSize) - headerSize);
    return false;
  }
  // The last chunk usually reaches into the pixels, and file_ already stands behind it. These
  // bytes are kept for ReadRows to hand out first; without them the image would start too late.
  pending_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(headerSize), bytes.end());
  // The largest image ends within what fseek reaches everywhere.
  if (fileSize >= 0 && headerSize + header_.Bytes() <= static_cast<unsigned long long>(LONG_MAX))
    dataOffset_ = static_cast<long>(headerSize);
  return true;
}

// The caller owns the handle and has to close it. Each thread needs its own, since a handle has a
// single position.
FILE* PamReader::OpenAgain(std::string& error) const {
  FILE* file = OpenUTF8File(path_.c_str(), "rb");
  if (!file) error = "cannot open " + path_ + ": " + std::strerror(errno);
  return file;
}

bool PamReader::ReadRowsAt(FILE* file, int y, int count, uint8_t* rows, std::string& error) const {
  const size_t rowBytes = header_.RowBytes();
  if (y < 0 || count < 0 || y + count > header_.height) {
    error = path_ + ": rows outside the image asked for";
    return false;
  }
  const size_t wanted = rowBytes * static_cast<size_t>(count);
  // Valid only when CanReadAt is true; otherwise dataOffset_ is 0 and the rows would start in the
  // header. With pixels at byte 60 and 30 bytes a row, row 4 starts at 180.
  const long at = dataOffset_ + static_cast<long>(rowBytes * static_cast<size_t>(y));
  if (std::fseek(file, at, SEEK_SET) != 0 || std::fread(rows, 1, wanted, file) != wanted) {
    // The file changed since Open looked at it.
    error = std::ferror(file) ? "cannot read " + path_ : path_ + ": the file is shorter than its header says";
    return false;
  }
  return true;
}

bool PamReader::ReadRows(int count, uint8_t* rows, std::string& error) {
  size_t wanted = header_.RowBytes() * static_cast<size_t>(count);
  if (wanted > header_.Bytes() - read_) {
    error = path_ + ": more rows asked for than the image has";
    return false;
  }
  // Rows may straddle the two sources: of 5000 bytes wanted with 4000 pending, 4000 are copied and
  // 1000 come from the file.
  const size_t fromPending = std::min(wanted, pending_.size() - pendingAt_);
  std::memcpy(rows, pending_.data() + pendingAt_, fromPending);
  pendingAt_ += fromPending;
  const size_t got = fromPending + std::fread(rows + fromPending, 1, wanted - fromPending, file_);
  // Bytes of an incomplete read count too, so that the message below gives the total found.
  read_ += got;
  if (got == wanted) return true;
  error = std::ferror(file_) ? "cannot read " + path_ : path_ + ": " + Truncated(header_, read_);
  return false;
}

bool WritePam(const std::string& path, const PamImage& image, std::string& error) {
  // RowBytes counts one byte a sample, so the size is worked out here for images with two. pixels
  // must hold height rows of this size.
  const size_t rowBytes = static_cast<size_t>(image.width) * image.depth * (image.maxval > 255 ? 2 : 1);
  return WritePamRows(
      path, image,
      [&](int y, uint8_t* row) { std::memcpy(row, image.pixels.data() + rowBytes * y, rowBytes); }, error);
}

// fill may run on another thread than the caller's, though in row order and never twice at once.
// It has to set every byte of row, as the buffer can still hold an earlier band.
bool WritePamRows(const std::string& path, const PamImage& header,
                  const std::function<void(int y, uint8_t* row)>& fill, std::string& error) {
  AtomicFile file;
  FILE* stream = OpenAtomicFile(file, path.c_str());
  if (!stream) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  std::fprintf(stream, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL %d\nTUPLTYPE %s\nENDHDR\n", header.width,
               header.height, header.depth, header.maxval, header.tupleType.c_str());
  // Rows are made into a band of about 256 KiB and written a band at a
  // time: a write for every row costs more than the rows themselves.
  // MAXVAL above 255: two bytes a sample, most significant first.
  const size_t rowBytes = static_cast<size_t>(header.width) * header.depth * (header.maxval > 255 ? 2 : 1);
  // Rows of 3000 bytes give 262144 / 3000 = 87 to a band; a row longer than 256 KiB gets a band of
  // its own. width and depth must be at least 1, or this divides by zero.
  const int bandRows = static_cast<int>(std::max<size_t>(1, (size_t(256) << 10) / rowBytes));
  try {
    WriteBands(stream, header.height, bandRows, rowBytes, fill);
  } catch (...) {
    DiscardAtomicFile(file, stream);  // no temporary file left beside the path
    throw;
  }
  // Only a complete image takes the path's place.
  if (!CommitAtomicFile(file, stream)) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}
