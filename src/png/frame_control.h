// The frames of an animated PNG (acTL and fcTL): their fields, the checks
// that make a frame fit its canvas, and a frame's delay. The reader checks
// what libpng hands it with these, and the writer what its caller gives.
#pragma once

#include <cstdint>

// fcTL's dispose_op: what becomes of the frame's region before the next
// frame is drawn.
enum class DisposeOp : uint8_t {
  kNone = 0,        // left as drawn
  kBackground = 1,  // cleared to transparent black
  kPrevious = 2,    // put back as it was before the frame
};

// fcTL's blend_op: how the frame's pixels meet the canvas.
enum class BlendOp : uint8_t {
  kSource = 0,  // replace, alpha included
  kOver = 1,    // composite over, straight alpha
};

// acTL's fields.
struct AnimationControl {
  uint32_t frameCount;  // the default image included when it is a frame
  uint32_t playCount;   // 0: forever
};

// One fcTL's fields (its sequence number is libpng's to check).
struct FrameControl {
  uint32_t width;
  uint32_t height;
  uint32_t xOffset;
  uint32_t yOffset;
  uint16_t delayNumerator;
  uint16_t delayDenominator;
  uint8_t disposeOp;  // as stored: CheckFrameControl tells a known one
  uint8_t blendOp;
};

// PNG's four-byte unsigned integers stop at 2^31 - 1.
constexpr uint32_t kPngUInt31Max = 0x7FFFFFFF;

// Why these acTL fields cannot describe an animation, or null.
const char* CheckAnimationControl(const AnimationControl& animation);

// Why this frame cannot be drawn on a canvas of canvasWidth by
// canvasHeight, or null: a region empty or past PNG's integers, one that
// leaves the canvas, an unknown dispose or blend op, or, for the default
// image (the frame whose fcTL comes before the image data), a region that
// is not the whole canvas.
const char* CheckFrameControl(const FrameControl& frame, uint32_t canvasWidth, uint32_t canvasHeight,
                              bool defaultImage);

// The dispose op a viewer applies: the first frame of an animation disposed
// to "previous" has no previous canvas and clears to the background instead.
DisposeOp EffectiveDisposeOp(const FrameControl& frame, bool firstFrame);

// The delay as a fraction of seconds: a denominator of 0 means hundredths.
struct FrameDelay {
  uint32_t numerator;
  uint32_t denominator;  // never 0
};
FrameDelay DelayOf(const FrameControl& frame);
double DelaySeconds(const FrameControl& frame);

// The fcTL fraction nearest to seconds, both terms at most 65535 (0 seconds
// is 0/1); false for a negative, infinite or NaN delay, or one above 65535 s.
bool DelayFraction(double seconds, uint16_t* numerator, uint16_t* denominator);
