// Netpbm PAM (P7) images with MAXVAL 255: the tool's plain pixel format.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct PamImage {
  int width = 0;
  int height = 0;
  int depth = 0;          // channels per pixel: 1 to 4
  std::string tupleType;  // GRAYSCALE, GRAYSCALE_ALPHA, RGB or RGB_ALPHA
  int maxval = 255;        // 65535: two bytes a sample, big-endian (written only)
  std::vector<uint8_t> pixels;  // width * height * depth samples, rows top first

  bool HasAlpha() const { return depth == 2 || depth == 4; }
  bool IsGray() const { return depth <= 2; }
};

// Largest image the tool handles, in pixels per side and bytes of samples.
constexpr long long kPamMaxSide = 1000000;
constexpr long long kPamMaxBytes = 1LL << 30;

// Parses a PAM held in memory. False with error saying what is wrong.
bool ParsePam(std::vector<uint8_t> bytes, PamImage& image, std::string& error);
bool ReadPam(const std::string& path, PamImage& image, std::string& error);
// Writes image as it is (its tuple type and depth).
bool WritePam(const std::string& path, const PamImage& image, std::string& error);
// The header of image (its pixels unused), then each row as fill(y, row)
// makes it: no whole image in memory.
bool WritePamRows(const std::string& path, const PamImage& header,
                  const std::function<void(int y, uint8_t* row)>& fill, std::string& error);

// The whole file; false with error when it cannot be read.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);
