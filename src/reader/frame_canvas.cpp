/*
 * Keeps one RGBA pixel buffer on which an animation is built up frame by frame. InitFrameCanvas
 * must succeed first; then each frame takes one BeginFrame, which settles the frame before it,
 * followed by BlendFrameRow for its rows. The record carries the state between calls: Current and
 * CurrentDispose describe the frame being drawn, Drawing says its disposal is still due, and Saved
 * holds the pixels to put back. CanvasRow reads the result at any point.
 */
#include "reader/frame_canvas.h"

#include <cstdlib>
#include <cstring>

#include "host/checked_size.h"
#include "host/messages.h"

namespace {

constexpr unsigned kChannels = 4;

uint32_t Sample(const uint8_t* p, unsigned bytes) { return bytes == 1 ? p[0] : uint32_t(p[0]) << 8 | p[1]; }

void PutSample(uint8_t* p, unsigned bytes, uint32_t value) {
  if (bytes == 1) {
    p[0] = uint8_t(value);
  } else {
    p[0] = uint8_t(value >> 8);
    p[1] = uint8_t(value);
  }
}

// The bytes of the current frame's region in one canvas row.
size_t RegionRowBytes(const FrameCanvas& c) { return size_t(c.Current.width) * kChannels * c.SampleBytes; }

// y counts from the top of the frame's region, not of the canvas, and is not checked here: callers
// keep it below Current.height.
uint8_t* RegionRow(const FrameCanvas& c, uint32_t y) {
  return c.Pixels + size_t(c.Current.yOffset + y) * c.RowBytes +
         size_t(c.Current.xOffset) * kChannels * c.SampleBytes;
}

// The saved region is packed: one region row after the other.
uint8_t* SavedRow(const FrameCanvas& c, uint32_t y) { return c.Saved + size_t(y) * RegionRowBytes(c); }

// Works from Current and CurrentDispose, so it must run before BeginFrame overwrites them. With
// any other dispose op the pixels stay as drawn.
void DisposeCurrent(FrameCanvas& c) {
  if (!c.Drawing) return;
  const size_t bytes = RegionRowBytes(c);
  for (uint32_t y = 0; y < c.Current.height; ++y) {
    if (c.CurrentDispose == DisposeOp::kBackground) memset(RegionRow(c, y), 0, bytes);
    if (c.CurrentDispose == DisposeOp::kPrevious) memcpy(RegionRow(c, y), SavedRow(c, y), bytes);
  }
  c.Drawing = false;
}

// Rounds numerator / denominator to the nearest integer, halves up.
uint64_t RoundedQuotient(uint64_t numerator, uint64_t denominator) {
  // Adding half the denominator before dividing, with both sides doubled to stay in integers: 5 /
  // 2 gives (10 + 2) / 4 = 3, and 7 / 3 gives (14 + 3) / 6 = 2.
  return (2 * numerator + denominator) / (2 * denominator);
}

void BlendOver(uint8_t* to, const uint8_t* from, uint32_t width, unsigned bytes) {
  const uint32_t max = bytes == 1 ? 0xFF : 0xFFFF;
  const size_t pixel = kChannels * bytes;
  const size_t alphaAt = 3 * bytes;
  for (uint32_t x = 0; x < width; ++x, to += pixel, from += pixel) {
    const uint32_t alpha = Sample(from + alphaAt, bytes);
    if (alpha == 0) continue;
    // In both cases the formula would give the foreground pixel exactly, so copying it skips the
    // divisions.
    if (alpha == max || Sample(to + alphaAt, bytes) == 0) {
      memcpy(to, from, pixel);
      continue;
    }
    uint32_t fg[kChannels], bg[kChannels];
    for (unsigned i = 0; i < kChannels; ++i) {
      fg[i] = Sample(from + i * bytes, bytes);
      bg[i] = Sample(to + i * bytes, bytes);
    }
    CompositeOver(fg, bg, max);
    for (unsigned i = 0; i < kChannels; ++i) PutSample(to + i * bytes, bytes, bg[i]);
  }
}

}  // namespace

// With max 255, red 255 at alpha 128 over opaque red 0: alphaScaled is 128 * 255 + 255 * 127 =
// 65025, so red becomes 255 * 128 * 255 / 65025 = 128 and alpha 65025 / 255 = 255.
void CompositeOver(const uint32_t fg[4], uint32_t bg[4], uint32_t max) {
  const uint64_t fa = fg[3], ba = bg[3];
  if (fa == 0) return;
  // Scaled by max: the result's alpha is alphaScaled / max, and each colour
  // (fc fa max + bc ba (max - fa)) / alphaScaled. Below 2^50 for 16-bit
  // samples. fa > 0 makes alphaScaled at least max.
  const uint64_t alphaScaled = fa * max + ba * (max - fa);
  for (unsigned i = 0; i < 3; ++i)
    bg[i] = uint32_t(RoundedQuotient(fg[i] * fa * max + bg[i] * ba * (max - fa), alphaScaled));
  bg[3] = uint32_t(RoundedQuotient(alphaScaled, max));
}

bool InitFrameCanvas(FrameCanvas& canvas, uint32_t width, uint32_t height, unsigned sampleBytes) {
  // Frees whatever the pointers hold, so a new record must be zeroed before its first call. A
  // failure below leaves the canvas empty.
  ReleaseFrameCanvas(canvas);
  if (width == 0 || height == 0 || width > kPngUInt31Max || height > kPngUInt31Max) return false;
  if (sampleBytes != 1 && sampleBytes != 2) return false;
  size_t rowBytes, total;
  if (!CheckedBufferSize(width, kChannels * sampleBytes, &rowBytes) ||
      !CheckedMultiply(rowBytes, height, &total))
    return false;
  auto* pixels = static_cast<uint8_t*>(calloc(total, 1));  // transparent black
  if (!pixels) return false;
  canvas.Pixels = pixels;
  canvas.Width = width;
  canvas.Height = height;
  canvas.RowBytes = rowBytes;
  canvas.SampleBytes = uint8_t(sampleBytes);
  return true;
}

void ReleaseFrameCanvas(FrameCanvas& canvas) {
  free(canvas.Pixels);
  free(canvas.Saved);
  canvas = FrameCanvas{};
}

const char* BeginFrame(FrameCanvas& canvas, const FrameControl& frame, bool first, bool defaultImage) {
  if (!canvas.Pixels) return msg::kNoCanvas;
  if (const char* why = CheckFrameControl(frame, canvas.Width, canvas.Height, defaultImage)) return why;
  const DisposeOp dispose = EffectiveDisposeOp(frame, first);
  // Allocated before anything is disposed of, so that running out of memory leaves the canvas
  // untouched. The buffer is then reused until the canvas is released.
  if (dispose == DisposeOp::kPrevious && !canvas.Saved) {
    canvas.Saved = static_cast<uint8_t*>(malloc(canvas.RowBytes * canvas.Height));  // fits: the canvas does
    if (!canvas.Saved) return msg::kNoMemoryForPrevious;
  }
  // The old frame goes first: its disposal may still need Saved, and the copy below must hold what
  // lies under the new frame after that disposal.
  DisposeCurrent(canvas);
  canvas.Current = frame;
  canvas.CurrentDispose = dispose;
  canvas.Drawing = true;
  if (dispose == DisposeOp::kPrevious) {
    const size_t bytes = RegionRowBytes(canvas);
    for (uint32_t y = 0; y < frame.height; ++y) memcpy(SavedRow(canvas, y), RegionRow(canvas, y), bytes);
  }
  return nullptr;
}

bool BlendFrameRow(FrameCanvas& canvas, uint32_t y, const uint8_t* row) {
  if (!canvas.Drawing || y >= canvas.Current.height || !row) return false;
  uint8_t* to = RegionRow(canvas, y);
  // Any op other than kSource is blended as "over".
  if (BlendOp(canvas.Current.blendOp) == BlendOp::kSource)
    memcpy(to, row, RegionRowBytes(canvas));
  else
    BlendOver(to, row, canvas.Current.width, canvas.SampleBytes);
  return true;
}

const uint8_t* CanvasRow(const FrameCanvas& canvas, uint32_t y) {
  return canvas.Pixels && y < canvas.Height ? canvas.Pixels + size_t(y) * canvas.RowBytes : nullptr;
}
