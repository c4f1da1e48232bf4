// An animation composited as the PNG standard tells it, written from its
// text and sharing nothing with the plugin's canvas: a whole-canvas buffer,
// a full copy for "previous", "over" with exact fractions. The canvas's unit
// tests and the reader's tests compare against it.
#pragma once

#include <cstdint>
#include <vector>

#include "apng_fixture.h"

namespace pngtest {

// One frame's region and ops, as its fcTL gives them.
struct ReferenceRegion {
  uint32_t width, height, x, y;
  uint8_t dispose, blend;
};

// Straight-alpha "over" of RGBA samples of 0..max, each result the nearest
// integer (halves up) to the standard's formula; fg onto bg.
void ReferenceOver(const uint32_t* fg, uint32_t* bg, uint64_t max);

class ReferenceAnimation {
 public:
  ReferenceAnimation(uint32_t width, uint32_t height, uint32_t max);
  // samples: the frame's width * height RGBA samples.
  void Draw(const ReferenceRegion& frame, const std::vector<uint32_t>& samples, bool first);
  const std::vector<uint32_t>& buffer() const { return buffer_; }

 private:
  uint32_t* At(uint32_t x, uint32_t y) { return &buffer_[(size_t(y) * width_ + x) * 4]; }

  uint32_t width_;
  uint32_t max_;
  std::vector<uint32_t> buffer_, before_previous_;
  ReferenceRegion previous_{};
  int previous_dispose_ = 0;
  bool has_previous_ = false;
};

// RGBA samples of pixels in the image's format (palettes looked up).
std::vector<uint32_t> ApngRgbaSamples(const ApngImage& image, const std::vector<uint8_t>& pixels);

// The canvas after each frame of the image as the reference draws it.
std::vector<std::vector<uint32_t>> ReferenceCanvases(const ApngImage& image);

}  // namespace pngtest
