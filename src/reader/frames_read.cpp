// The frames of an animated PNG through libpng's APNG reading: each frame's
// rows decoded whole (interlaced frames too, or a pixel would be blended
// once a pass), then blended into the canvas, which becomes Pict and Mask.
// A frame that fails leaves the canvas as the last whole frame left it.
#include <png.h>

#include <cstdlib>
#include <cstring>

#include "host/checked_size.h"
#include "host/entry_points.h"
#include "host/messages.h"
#include "png/protected_call.h"
#include "reader/image_data_count.h"
#include "reader/reader.h"

namespace {

constexpr uint32_t kIEND = 0x49454E44;

constexpr const char* kDroppedFirstFrame[] = {libpng_text::kFirstFrameOffset, libpng_text::kFirstFrameSize};

bool Animated(const PNGReader& r) { return png_get_valid(Png(r), Info(r), PNG_INFO_acTL) != 0; }

bool DefaultHidden(const PNGReader& r) {
  return Animated(r) && png_get_first_frame_is_hidden(Png(r), Info(r)) != 0;
}

// The animation's frames: acTL's count (libpng counts a hidden default
// image as one more).
uint32_t Frames(const PNGReader& r) {
  if (!Animated(r)) return 1;
  uint32_t frames = png_get_num_frames(Png(r), Info(r));
  if (DefaultHidden(r) && frames > 0) --frames;
  return frames;
}

bool CanAsk(const PNGReader& r) { return HasInfo(r) && HeaderRead(r); }

// The whole image as one frame: a still PNG, or the default image read as
// libpng gives it.
FrameControl WholeImage(const PNGReader& r) {
  FrameControl f{};
  f.width = png_get_image_width(Png(r), Info(r));
  f.height = png_get_image_height(Png(r), Info(r));
  return f;
}

FrameControl NextFrameControl(const PNGReader& r) {
  FrameControl f{};
  png_get_next_frame_fcTL(Png(r), Info(r), &f.width, &f.height, &f.xOffset, &f.yOffset, &f.delayNumerator,
                          &f.delayDenominator, &f.disposeOp, &f.blendOp);
  return f;
}

// What the first ReadFrame sets up outside the recovery point: the canvas
// and one frame's rows, both as large as the image. The image data must be
// able to fill the default image, so the canvas is bounded by the file.
bool PrepareCanvas(PNGReader& r) {
  const uint32_t width = png_get_image_width(Png(r), Info(r));
  const uint32_t height = png_get_image_height(Png(r), Info(r));
  size_t rowBytes = 0, bytes = 0;
  // Refused before a frame is read: the pictures could not show it.
  if (width > kMaxPictureSide || height > kMaxPictureSide) return false;
  if (!CheckedBufferSize(width, 4, &rowBytes) || !BufferSize(rowBytes, height, &bytes) ||
      png_get_rowbytes(Png(r), Info(r)) != rowBytes) {
    return false;
  }
  if (RowsTheDataCanHold(r) < height) {
    png_structp png = Png(r);
    Protected(r, [png] { png_error(png, msg::kNotEnoughImageData); });
    return false;
  }
  r.FrameRows = static_cast<uint8_t*>(calloc(bytes, 1));
  return r.FrameRows && InitFrameCanvas(r.Canvas, width, height, 1);
}

// Rows of every pass into one frame's rows (libpng writes only a pass's
// pixels into a row it has seen before).
void DecodeFrameRows(png_structp png, uint8_t* rows, size_t rowBytes, uint32_t height, unsigned passes) {
  for (unsigned pass = 0; pass < passes; ++pass) {
    for (uint32_t y = 0; y < height; ++y) png_read_row(png, rows + y * rowBytes, nullptr);
  }
}

// Progress counts the canvas's rows for every frame (and the hidden default
// image): done stands at a frame's boundary once it is read.
uint64_t RowsPerFrame(const PNGReader& r) {
  return RowsWithPixels(r.Canvas.Width, r.Canvas.Height, r.DecodedPasses != 1);
}

// Reads the next frame into FrameRows and blends it into the canvas; runs
// under the recovery point.
void ReadNextFrame(PNGReader& r) {
  png_structp png = Png(r);
  png_infop info = Info(r);
  const bool animated = Animated(r), hidden = DefaultHidden(r), first = r.FramesRead == 0;
  const unsigned passes = r.DecodedPasses;
  const uint32_t canvasWidth = r.Canvas.Width, canvasHeight = r.Canvas.Height;
  if (r.FrameWarning) png_error(png, r.FrameWarning);
  if (first && hidden) {
    // libpng moves on to the frames only after the default image's data.
    DecodeFrameRows(png, r.FrameRows, r.Canvas.RowBytes, canvasHeight, passes);
  }
  const bool defaultImage = first && !hidden;
  if (animated && !defaultImage) {
    r.ReadingFrameHead = true;
    png_read_frame_head(png, info);
    r.ReadingFrameHead = false;
  }
  const FrameControl frame = animated ? NextFrameControl(r) : WholeImage(r);
  if (const char* why = CheckFrameControl(frame, canvasWidth, canvasHeight, defaultImage))
    png_error(png, why);
  // The frame's rows end at its boundary.
  const uint64_t boundary = (uint64_t(r.FramesRead) + (hidden ? 2 : 1)) * RowsPerFrame(r);
  r.Core.Progress.done = boundary - RowsWithPixels(frame.width, frame.height, passes != 1);
  const size_t rowBytes = size_t(frame.width) * 4;
  DecodeFrameRows(png, r.FrameRows, rowBytes, frame.height, passes);
  if (const char* why = BeginFrame(r.Canvas, frame, first, defaultImage)) png_error(png, why);
  for (uint32_t y = 0; y < frame.height; ++y) BlendFrameRow(r.Canvas, y, r.FrameRows + y * rowBytes);
  r.Frame = frame;
  ++r.FramesRead;
}

}  // namespace

RBInteger FrameCount(PNGReader& r) { return CanAsk(r) ? static_cast<RBInteger>(Frames(r)) : 0; }

RBInteger PlayCount(PNGReader& r) {
  return CanAsk(r) && Animated(r) ? static_cast<RBInteger>(png_get_num_plays(Png(r), Info(r))) : 0;
}

bool DefaultImageIsFrame(PNGReader& r) { return CanAsk(r) && !DefaultHidden(r); }

bool ReadFrame(PNGReader& r) {
  if (!Ready(r) || !HeaderRead(r) || r.Decoded16 || r.RowFrames) return false;
  const bool first = r.FramesRead == 0;
  // The first frame begins at the image's first row; after the last there
  // is none.
  if (first ? r.RowsRead != 0 : r.FramesRead >= Frames(r)) return false;
  if (first) {
    if (!PrepareCanvas(r)) return false;
    const uint64_t frames = uint64_t(Frames(r)) + (DefaultHidden(r) ? 1 : 0);
    r.Core.Progress.total = frames * RowsPerFrame(r);
  }
  PNGReader* record = &r;
  bool read = Protected(r, [record] { ReadNextFrame(*record); });
  // The fast path falls back only in the image data of the first frame (or
  // the hidden default image), before the canvas changed: plain libpng
  // reads it again from the file's start.
  if (!read && first && ReadAgainAfterFallback(r, 0))
    read = Protected(r, [record] { ReadNextFrame(*record); });
  // No row read may follow the frames.
  if (first) r.RowsRead = TotalRows(r);
  if (!read || r.Core.Cancelled) {
    // The last whole frame stays shown when damaged files are allowed.
    if (!r.AllowDamaged || r.Core.Cancelled) {
      REALUnlockObject(r.Pict);
      r.Pict = nullptr;
      REALUnlockObject(r.Mask);
      r.Mask = nullptr;
    }
    return false;
  }
  const uint64_t shown = uint64_t(r.FramesRead) + (DefaultHidden(r) ? 1 : 0);
  r.Core.Progress.done = shown * RowsPerFrame(r);
  if (r.FramesRead == Frames(r)) ReadImageEnd(r);
  return StoreRGBAPictures(r, r.Canvas.Pixels, r.Canvas.RowBytes, r.Canvas.Width, r.Canvas.Height);
}

uint64_t RowsOfCurrentImage(const PNGReader& r) {
  return r.RowFrames ? uint64_t(r.Frame.height) * r.DecodedPasses : TotalRows(r);
}

uint32_t CurrentRowWidth(const PNGReader& r) {
  return r.RowFrames ? r.Frame.width : png_get_image_width(Png(r), Info(r));
}

bool LastRowsOfFile(const PNGReader& r) { return !r.RowFrames || r.FramesRead == Frames(r); }

bool NextFrame(PNGReader& r) {
  if (!Ready(r) || !HeaderRead(r) || r.Canvas.Pixels || r.FramesRead >= Frames(r)) return false;
  // The frames start at the image's first row.
  if (!r.RowFrames && r.RowsRead != 0) return false;
  const size_t scratchBytes = png_get_rowbytes(Png(r), Info(r));
  uint8_t* scratch = static_cast<uint8_t*>(calloc(scratchBytes ? scratchBytes : 1, 1));
  if (!scratch) return false;
  PNGReader* record = &r;
  auto next = [record, scratch] {
    PNGReader& rr = *record;
    png_structp png = Png(rr);
    const bool animated = Animated(rr), hidden = DefaultHidden(rr), first = rr.FramesRead == 0;
    if (rr.FrameWarning) png_error(png, rr.FrameWarning);
    if (first) {
      rr.Core.Progress.total = (uint64_t(Frames(rr)) + (hidden ? 1 : 0)) *
                               RowsWithPixels(png_get_image_width(png, Info(rr)),
                                              png_get_image_height(png, Info(rr)), rr.DecodedPasses != 1);
    }
    // What is left of the image or frame before: libpng reads on past it.
    const uint64_t rows = first ? (hidden ? TotalRows(rr) : 0) : RowsOfCurrentImage(rr);
    for (uint64_t i = rr.RowsRead; i < rows; ++i) png_read_row(png, scratch, nullptr);
    const bool defaultImage = first && !hidden;
    if (animated && !defaultImage) {
      rr.ReadingFrameHead = true;
      png_read_frame_head(png, Info(rr));
      rr.ReadingFrameHead = false;
    }
    const FrameControl frame = animated ? NextFrameControl(rr) : WholeImage(rr);
    const uint32_t width = png_get_image_width(png, Info(rr)), height = png_get_image_height(png, Info(rr));
    if (const char* why = CheckFrameControl(frame, width, height, defaultImage)) png_error(png, why);
    rr.Frame = frame;
    rr.RowFrames = true;
    rr.RowsRead = 0;
    ++rr.FramesRead;
    const uint64_t perFrame = RowsWithPixels(width, height, rr.DecodedPasses != 1);
    rr.Core.Progress.done = (uint64_t(rr.FramesRead) + (hidden ? 1 : 0)) * perFrame -
                            RowsWithPixels(frame.width, frame.height, rr.DecodedPasses != 1);
  };
  const bool first = r.FramesRead == 0;
  bool ok = Protected(r, next);
  // The fast path falls back only in the default image's data, which only
  // the first call skips.
  if (!ok && first && ReadAgainAfterFallback(r, 0)) ok = Protected(r, next);
  free(scratch);
  return ok;
}

bool ReadFrameControl(PNGReader& r, RBInteger* x, RBInteger* y, RBInteger* width, RBInteger* height,
                      RBInteger* delayNumerator, RBInteger* delayDenominator, RBInteger* dispose,
                      RBInteger* blend) {
  if (r.FramesRead == 0) return false;
  const FrameControl& f = r.Frame;
  *x = f.xOffset;
  *y = f.yOffset;
  *width = f.width;
  *height = f.height;
  *delayNumerator = f.delayNumerator;
  *delayDenominator = f.delayDenominator;
  *dispose = f.disposeOp;
  *blend = f.blendOp;
  return true;
}

double GetFrameDelay(PNGReader& r) { return r.FramesRead == 0 ? 0.0 : DelaySeconds(r.Frame); }

void NoteFrameWarning(PNGReader& r, png_struct* png, const char* message) {
  if (!message) return;
  if (r.ReadingFrameHead && png_get_io_chunk_type(png) == kIEND) png_error(png, msg::kFramesMissing);
  for (const char* dropped : kDroppedFirstFrame) {
    if (strcmp(message, dropped) == 0) r.FrameWarning = dropped;
  }
}

void ReleaseFrames(PNGReader& r) {
  ReleaseFrameCanvas(r.Canvas);
  free(r.FrameRows);
  r.FrameRows = nullptr;
}
