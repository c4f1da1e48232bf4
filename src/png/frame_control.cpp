/*
 * Validates the fields of an animated PNG's frames and converts their delays to and from seconds.
 * The two checks return the first message that applies, or null, and change nothing. The delay
 * helpers pass a frame through DelayOf, so its rule for a zero denominator holds for DelaySeconds
 * too. DelayFraction goes the other way by searching denominators. No state is kept between calls.
 */
#include "png/frame_control.h"

#include <cmath>

#include "host/messages.h"

const char* CheckAnimationControl(const AnimationControl& animation) {
  if (animation.frameCount == 0) return msg::kNoFrames;
  if (animation.frameCount > kPngUInt31Max) return msg::kFrameCountTooLarge;
  // A playCount of 0 passes, while a frameCount of 0 does not.
  if (animation.playCount > kPngUInt31Max) return msg::kPlayCountTooLarge;
  return nullptr;
}

const char* CheckFrameControl(const FrameControl& frame, uint32_t canvasWidth, uint32_t canvasHeight,
                              bool defaultImage) {
  if (frame.width == 0 || frame.height == 0) return msg::kFrameEmpty;
  if (frame.width > kPngUInt31Max || frame.height > kPngUInt31Max || frame.xOffset > kPngUInt31Max ||
      frame.yOffset > kPngUInt31Max)
    return msg::kFrameTooLarge;
  // 64-bit sums: two 31-bit values cannot wrap.
  if (uint64_t(frame.xOffset) + frame.width > canvasWidth ||
      uint64_t(frame.yOffset) + frame.height > canvasHeight)
    return msg::kFrameOutside;
  if (frame.disposeOp > uint8_t(DisposeOp::kPrevious)) return msg::kUnknownDisposeOp;
  if (frame.blendOp > uint8_t(BlendOp::kOver)) return msg::kUnknownBlendOp;
  // Runs last, so a default image that leaves the canvas is reported as outside it, and only a
  // smaller one gets this message.
  if (defaultImage && (frame.xOffset != 0 || frame.yOffset != 0 || frame.width != canvasWidth ||
                       frame.height != canvasHeight))
    return msg::kDefaultFrameNotWhole;
  return nullptr;
}

// The stored byte is cast unchecked: an unknown op comes back unchanged.
DisposeOp EffectiveDisposeOp(const FrameControl& frame, bool firstFrame) {
  DisposeOp op = DisposeOp(frame.disposeOp);
  return firstFrame && op == DisposeOp::kPrevious ? DisposeOp::kBackground : op;
}

// 5 over 0 becomes 5/100, which DelaySeconds gives as 0.05 without dividing by zero.
FrameDelay DelayOf(const FrameControl& frame) {
  return FrameDelay{frame.delayNumerator, frame.delayDenominator ? frame.delayDenominator : 100u};
}

double DelaySeconds(const FrameControl& frame) {
  FrameDelay delay = DelayOf(frame);
  return double(delay.numerator) / double(delay.denominator);
}

bool DelayFraction(double seconds, uint16_t* numerator, uint16_t* denominator) {
  if (!(seconds >= 0.0) || seconds > 65535.0) return false;  // NaN fails the first test
  // Every denominator, the nearest numerator for each; the first best wins,
  // so an exact fraction comes in lowest terms.
  uint32_t bestNumerator = 0, bestDenominator = 1;
  // The error of the starting answer 0/1; for 0 seconds the loop never runs. With 0.5, d = 1 gives
  // 1/1, whose error of 0.5 is no better, then d = 2 gives 1/2 exactly and ends the search.
  double bestError = seconds;
  for (uint32_t d = 1; d <= 0xFFFF && bestError > 0.0; ++d) {
    double n = std::floor(seconds * d + 0.5);
    if (n > 0xFFFF) break;  // larger denominators only need larger numerators
    double error = std::fabs(n / d - seconds);
    if (error < bestError) {
      bestError = error;
      bestNumerator = uint32_t(n);
      bestDenominator = d;
    }
  }
  *numerator = uint16_t(bestNumerator);
  *denominator = uint16_t(bestDenominator);
  return true;
}
