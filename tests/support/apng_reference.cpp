#include "apng_reference.h"

#include <cstring>

namespace pngtest {
namespace {

// The nearest integer to num / den, halves up, found by comparing the two
// candidates exactly.
uint32_t Nearest(uint64_t num, uint64_t den) {
  uint64_t low = num / den;
  // low + 1/2 <= num/den  <=>  (2 low + 1) den <= 2 num
  return uint32_t((2 * low + 1) * den <= 2 * num ? low + 1 : low);
}

}  // namespace

// Over, from Ao = As + Ab (1 - As) and Co = (Cs As + Cb Ab (1 - As)) / Ao
// with every sample a fraction of max; multiplying out by max^2 (alpha) and
// by max^3 / max (colour) leaves whole numbers.
void ReferenceOver(const uint32_t* fg, uint32_t* bg, uint64_t max) {
  const uint64_t as = fg[3], ab = bg[3];
  if (as == 0) return;  // the standard: nothing to do
  const uint64_t aoTimesMax2 = as * max + ab * (max - as);
  for (int i = 0; i < 3; ++i) bg[i] = Nearest(fg[i] * as * max + bg[i] * ab * (max - as), aoTimesMax2);
  bg[3] = Nearest(aoTimesMax2, max);
}

ReferenceAnimation::ReferenceAnimation(uint32_t width, uint32_t height, uint32_t max)
    : width_(width), max_(max), buffer_(size_t(width) * height * 4, 0) {}

// Each frame's region is disposed of before the next frame; "previous" puts
// back the whole buffer as it was before the frame was drawn.
void ReferenceAnimation::Draw(const ReferenceRegion& f, const std::vector<uint32_t>& samples, bool first) {
  if (has_previous_) {
    const ReferenceRegion& p = previous_;
    if (previous_dispose_ == 1) {
      for (uint32_t y = 0; y < p.height; ++y)
        for (uint32_t x = 0; x < p.width; ++x)
          for (int c = 0; c < 4; ++c) At(p.x + x, p.y + y)[c] = 0;
    } else if (previous_dispose_ == 2) {
      buffer_ = before_previous_;
    }
  }
  before_previous_ = buffer_;
  for (uint32_t y = 0; y < f.height; ++y)
    for (uint32_t x = 0; x < f.width; ++x) {
      const uint32_t* in = &samples[(size_t(y) * f.width + x) * 4];
      uint32_t* out = At(f.x + x, f.y + y);
      if (f.blend == 0)
        memcpy(out, in, 4 * sizeof(uint32_t));
      else
        ReferenceOver(in, out, max_);
    }
  previous_ = f;
  // The first frame has no buffer before it to go back to.
  previous_dispose_ = first && f.dispose == 2 ? 1 : f.dispose;
  has_previous_ = true;
}

std::vector<uint32_t> ApngRgbaSamples(const ApngImage& image, const std::vector<uint8_t>& pixels) {
  std::vector<uint32_t> samples;
  if (image.colorType == 3) {
    for (uint8_t index : pixels) {
      for (int c = 0; c < 3; ++c) samples.push_back(image.palette[index * 3 + c]);
      samples.push_back(index < image.paletteAlpha.size() ? image.paletteAlpha[index] : 255);
    }
  } else if (image.bitDepth == 16) {
    for (size_t i = 0; i + 1 < pixels.size(); i += 2)
      samples.push_back(uint32_t(pixels[i]) << 8 | pixels[i + 1]);
  } else {
    samples.assign(pixels.begin(), pixels.end());
  }
  return samples;
}

std::vector<std::vector<uint32_t>> ReferenceCanvases(const ApngImage& image) {
  const uint32_t max = image.bitDepth == 16 ? 0xFFFF : 0xFF;
  ReferenceAnimation reference(image.width, image.height, max);
  std::vector<std::vector<uint32_t>> canvases;
  for (size_t i = 0; i < image.frames.size(); ++i) {
    const ApngFrame& f = image.frames[i];
    reference.Draw(ReferenceRegion{f.width, f.height, f.x, f.y, f.dispose, f.blend},
                   ApngRgbaSamples(image, f.pixels), i == 0);
    canvases.push_back(reference.buffer());
  }
  return canvases;
}

}  // namespace pngtest
