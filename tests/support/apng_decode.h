// Animated PNGs read frame by frame with libpng's own APNG reading (the
// pinned libpng with the APNG patch), nothing transformed: each frame's
// fcTL fields and its rows in the file's pixel format. Checks the fixtures
// against a second reader, and libpng's APNG code against them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pngtest {

struct DecodedFrame {
  uint32_t width = 0, height = 0, x = 0, y = 0;
  uint16_t delayNumerator = 0, delayDenominator = 0;
  uint8_t dispose = 0, blend = 0;
  std::vector<uint8_t> pixels;  // rows one after another, no filter bytes
};

struct DecodedApng {
  bool ok = false;
  std::string error;  // libpng's text when not ok
  std::vector<std::string> warnings;
  bool animated = false;    // an acTL was read
  uint32_t frameCount = 0;  // libpng's count: the hidden default image included
  uint32_t plays = 0;
  bool firstFrameHidden = false;
  std::vector<DecodedFrame> frames;  // as read until the end or the error; a hidden default image first
};

// Reads every frame libpng counts, then the image end.
DecodedApng DecodeApng(const std::string& bytes);

}  // namespace pngtest
