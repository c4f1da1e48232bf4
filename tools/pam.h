// Netpbm PAM (P7) images with MAXVAL 255: the tool's plain pixel format.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct PamImage {
  int width = 0;
  int height = 0;
  int depth = 0;                // channels per pixel: 1 to 4
  std::string tupleType;        // GRAYSCALE, GRAYSCALE_ALPHA, RGB or RGB_ALPHA
  int maxval = 255;             // 65535: two bytes a sample, big-endian (written only)
  std::vector<uint8_t> pixels;  // width * height * depth samples, rows top first

  bool HasAlpha() const { return depth == 2 || depth == 4; }
  bool IsGray() const { return depth <= 2; }
  size_t RowBytes() const { return static_cast<size_t>(width) * depth; }
  size_t Bytes() const { return RowBytes() * height; }
};

// Largest image the tool handles, in pixels per side and bytes of samples.
constexpr long long kPamMaxSide = 1000000;
constexpr long long kPamMaxBytes = 1LL << 30;

// The header at the start of size bytes: Ok with image's size and type
// (no pixels) and headerSize the pixels' offset; Short when the bytes end
// before the header does; Bad. Short and Bad set error.
enum class PamHeader { Ok, Short, Bad };
PamHeader ParsePamHeader(const uint8_t* bytes, size_t size, PamImage& image, size_t& headerSize,
                         std::string& error);
// Parses a PAM held in memory. False with error saying what is wrong.
bool ParsePam(std::vector<uint8_t> bytes, PamImage& image, std::string& error);
bool ReadPam(const std::string& path, PamImage& image, std::string& error);
// Writes image as it is (its tuple type and depth).
bool WritePam(const std::string& path, const PamImage& image, std::string& error);
// The header of image (its pixels unused), then each row as fill(y, row)
// makes it: no whole image in memory.
bool WritePamRows(const std::string& path, const PamImage& header,
                  const std::function<void(int y, uint8_t* row)>& fill, std::string& error);

// A PAM file read a band of rows at a time, so that its pixels need not be
// in memory at once. Open reads the header and, for a file of known size,
// checks that every pixel is there, before any pixel is read.
class PamReader {
 public:
  PamReader() = default;
  PamReader(const PamReader&) = delete;
  PamReader& operator=(const PamReader&) = delete;
  ~PamReader();
  bool Open(const std::string& path, std::string& error);
  const PamImage& header() const { return header_; }  // no pixels
  // The next count rows, header().RowBytes() each, into rows; false with
  // error when the file ends early or cannot be read.
  bool ReadRows(int count, uint8_t* rows, std::string& error);

  // Reading on several threads: for a file of known size (not a pipe), rows
  // y to y + count - 1 through file, a handle of the caller's own from
  // OpenAgain (null with error when the path no longer opens).
  bool CanReadAt() const { return dataOffset_ > 0; }
  FILE* OpenAgain(std::string& error) const;
  bool ReadRowsAt(FILE* file, int y, int count, uint8_t* rows, std::string& error) const;

 private:
  std::string path_;
  long dataOffset_ = 0;  // where the pixels start, for a file of known size
  FILE* file_ = nullptr;
  PamImage header_;
  std::vector<uint8_t> pending_;  // pixel bytes read with the header
  size_t pendingAt_ = 0;
  size_t read_ = 0;  // pixel bytes handed out
};

// The whole file; false with error when it cannot be read.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);
