// The rows into libpng: all at once (WriteRows), one at a time (WriteRow),
// and the image's end. The refusals (host/messages.h) go through libpng's
// error path like libpng's own (png_error inside the recovery point), so
// every refused write raises Error and the operation fails; WriteRow, which
// has no result, is refused the same way. Nothing is read or written before
// the check. png_write_image before png_write_info writes nothing at all,
// without a word: the rows are refused then.
#include <png.h>

#include <climits>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "host/checked_size.h"
#include "host/entry_points.h"
#include "host/messages.h"
#include "png/frame_control.h"
#include "png/protected_call.h"
#include "writer/fast_image_data.h"
#include "writer/frame_image_data.h"
#include "writer/memory_destination.h"
#include "writer/writer.h"

namespace {

// Bytes libpng reads for one row of the written header: full rows without
// interlacing or under libpng's interlace handling, otherwise the row of the
// reduced image of the pass libpng is in.
size_t RowBytesOf(const PNGWriter& w, size_t width) {
  // Samples below 8 bits share bytes; 16-bit samples take two.
  size_t samples;
  if (!CheckedMultiply(width, w.FrozenChannels, &samples)) return SIZE_MAX;
  size_t bits;
  if (!CheckedMultiply(samples, w.FrozenBitDepth, &bits) || bits > SIZE_MAX - 7) return SIZE_MAX;
  return (bits + 7) / 8;
}

size_t RowBytesNow(const PNGWriter& w, bool interlaceHandling) {
  size_t width = w.FrozenWidth;
  if (w.FrozenInterlaced && !interlaceHandling) {
    int pass = png_get_current_pass_number(Png(w));
    if (pass < 7) width = PNG_PASS_COLS(w.FrozenWidth, pass);
  }
  return RowBytesOf(w, width);
}

// Every row of the written header has gone to libpng: it has left the last
// pass, or the last row of an image without interlacing.
bool ImageComplete(const PNGWriter& w) {
  png_const_structrp png = Png(w);
  if (w.FrozenInterlaced) return png_get_current_pass_number(png) >= 7;
  return png_get_current_row_number(png) >= w.FrozenHeight;
}

bool InfoWritten(const PNGWriter& w) { return w.Core.Now >= Stage::kInfoDone; }
bool ImageDataFailed(const PNGWriter& w) { return w.Core.Now == Stage::kImageData; }

// The program changed a property the written header came from: its rows
// would be of another image than the one the file announces.
bool HeaderPropertiesChanged(const PNGWriter& w) {
  return w.Width != w.InfoWidth || w.Height != w.InfoHeight || w.Type != w.InfoType ||
         BitDepthProperty(w) != w.InfoBitDepth;
}

bool RowsStarted(const PNGWriter& w) {
  png_const_structrp png = Png(w);
  return png_get_current_pass_number(png) != 0 || png_get_current_row_number(png) != 0;
}

// Every row is there, as long as the written header's rows (FrozenHeight
// rows of FrozenWidth pixels; FrozenInterlaced tells whether libpng runs
// its passes). Runs under the recovery point; images without interlacing
// take the writer's own filtering and compression on threads.
// Progress counts the image's rows for every frame (and the hidden default
// image): done stands at a frame's boundary once it is written.
uint64_t FrameBoundary(const PNGWriter& r, uint64_t frames) {
  return frames * RowsWithPixels(r.FrozenWidth, r.FrozenHeight, r.FrozenInterlaced);
}

// A frame's rows end at its boundary: they start that many rows before it.
void FrameBegins(PNGWriter& r, const FrameControl& frame) {
  const uint64_t frames = uint64_t(r.FramesWritten) + (r.DefaultHidden ? 1 : 0) + 1;
  r.Core.Progress.done =
      FrameBoundary(r, frames) - RowsWithPixels(frame.width, frame.height, r.FrozenInterlaced);
}

void FrameDone(PNGWriter& r) {
  png_write_frame_tail(Png(r), Info(r));
  r.Core.Progress.done = FrameBoundary(r, uint64_t(r.FramesWritten) + (r.DefaultHidden ? 1 : 0));
}

// The hidden default image is the IDAT image without an fcTL: libpng
// still counts it as a frame.
void BeginHiddenImage(PNGWriter& r) {
  png_write_frame_head(Png(r), Info(r), nullptr, r.FrozenWidth, r.FrozenHeight, 0, 0, 0, 0, 0, 0);
}

void EndHiddenImage(PNGWriter& r) {
  r.DefaultWritten = true;
  FrameDone(r);
}

// The rows the animation takes outside WriteFrame: the hidden default image's.
void CheckAnimationRows(const PNGWriter& r) {
  if (!r.Animated) return;
  if (!r.DefaultHidden || r.DefaultWritten) png_error(Png(r), msg::kFramesThroughWriteFrame);
}

void EncodeRows(PNGWriter& r, FastImageData& fast) {
  r.InterlaceHandling = true;      // png_write_image switches it on
  r.Core.Now = Stage::kImageData;  // until libpng comes back
  if (!WriteImageDataFast(r, fast)) png_write_image(Png(r), r.Rows);
  r.Core.Now = Stage::kInfoDone;
}

}  // namespace

bool WriteRows(PNGWriter& w) {
  if (!Callable(w)) return false;
  int32_t usable = w.RowSource ? RefreshBorrowedRows(w) : w.RowCount;
  // Threads and buffers of the writer's own image data path live here, so
  // they are stopped and freed however the body below leaves.
  FastImageData fast;
  FastImageData* fastData = &fast;
  return Protected(w, [&r = w, usable, fastData] {
    png_structp png = Png(r);
    // png_write_image takes the height of the header it wrote, and nothing
    // at all before WriteInfo: the rows are checked against that header.
    if (!InfoWritten(r)) png_error(png, msg::kInfoBeforeRows);
    if (!HasDestination(r)) png_error(png, msg::kNoDestination);
    CheckAnimationRows(r);
    if (HeaderPropertiesChanged(r)) png_error(png, msg::kHeaderPropertiesFixed);
    // png_write_image starts at the first row whatever libpng has had.
    if (Ended(r) || RowsStarted(r)) png_error(png, msg::kRowsStarted);
    if (!r.Rows || usable <= 0) png_error(png, msg::kNoRows);
    if (static_cast<uint32_t>(usable) < r.FrozenHeight) png_error(png, msg::kTooFewRows);
    if (r.RowLength < RowBytesNow(r, true)) png_error(png, msg::kRowTooShort);
    if (ImageDataFailed(r)) png_error(png, msg::kImageDataFailed);
    if (r.Animated) BeginHiddenImage(r);
    EncodeRows(r, *fastData);
    if (r.Animated) EndHiddenImage(r);
    return true;
  });
}

void WriteRow(PNGWriter& w, const void* row, RBInteger available) {
  Protected(w, [&r = w, row, available] {
    png_structp png = Png(r);
    if (!row) png_error(png, msg::kRowWithoutBytes);
    if (!InfoWritten(r)) png_error(png, msg::kInfoBeforeRows);
    if (!HasDestination(r)) png_error(png, msg::kNoDestination);
    if (HeaderPropertiesChanged(r)) png_error(png, msg::kHeaderPropertiesFixed);
    if (Ended(r) || ImageComplete(r)) png_error(png, msg::kImageComplete);
    // libpng reads a whole row: a block the host cannot measure might be
    // shorter.
    if (available < 0) png_error(png, msg::kRowSizeUnknown);
    if (static_cast<uint64_t>(available) < RowBytesNow(r, r.InterlaceHandling))
      png_error(png, msg::kRowTooShort);
    if (ImageDataFailed(r)) png_error(png, msg::kImageDataFailed);
    CheckAnimationRows(r);
    if (r.Animated && !RowsStarted(r)) BeginHiddenImage(r);
    r.Core.Now = Stage::kImageData;  // until libpng comes back
    png_write_row(png, static_cast<png_const_bytep>(row));
    r.Core.Now = Stage::kInfoDone;
    if (r.Animated && ImageComplete(r)) EndHiddenImage(r);
    return true;
  });
}

bool WriteEnd(PNGWriter& w) {
  return Protected(w, [&r = w] {
    png_structp png = Png(r);
    if (!HasDestination(r)) png_error(png, msg::kNoDestination);
    if (Ended(r)) png_error(png, msg::kImageEnded);
    // Before any row libpng refuses with its own text.
    if (ImageDataFailed(r)) png_error(png, msg::kImageDataFailed);
    // An animation's frames are whole (libpng counts them), each as large
    // as it is.
    const bool partial = r.Animated ? r.DefaultHidden && !r.DefaultWritten && RowsStarted(r)
                                    : RowsStarted(r) && !ImageComplete(r);
    if (InfoWritten(r) && partial) png_error(png, msg::kImageIncomplete);
    // libpng 1.6 writes eXIf in png_write_end as well as in png_write_info,
    // and PNG allows one, before the image data: it went out with the
    // information.
    png_set_invalid(png, Info(r), PNG_INFO_eXIf);
    png_write_end(png, Info(r));
    r.Core.Now = Stage::kEnded;
    // The PNG is complete: the file replaces the old one now. A full disk
    // shows here, not as a truncated file behind a true result.
    if (!CommitFileDestination(r)) png_error(png, libpng_text::kWriteError);
    return true;
  });
}

void WriteRow(PNGWriter& w, REALmemoryBlock row) {
  if (!row) return;
  WriteRow(w, memoryBlockGetPtr(row), memoryBlockGetSize(row));
}

bool SetAnimation(PNGWriter& w, RBInteger frames, RBInteger plays, bool defaultImageHidden) {
  return Protected(w, [&r = w, frames, plays, defaultImageHidden] {
    png_structp png = Png(r);
    if (InfoFixed(r)) png_error(png, msg::kAnimationFixed);
    if (frames < 1) png_error(png, msg::kNoFrames);
    // libpng counts a hidden default image among the frames.
    const RBInteger hidden = defaultImageHidden ? 1 : 0;
    if (frames > RBInteger(kPngUInt31Max) - hidden) png_error(png, msg::kFrameCountTooLarge);
    if (plays < 0 || plays > RBInteger(kPngUInt31Max)) png_error(png, msg::kPlayCountTooLarge);
    png_set_acTL(png, Info(r), png_uint_32(frames + hidden), png_uint_32(plays));
    png_set_first_frame_is_hidden(png, Info(r), defaultImageHidden ? 1 : 0);
    r.Animated = true;
    r.DefaultHidden = defaultImageHidden;
    r.FramesDeclared = uint32_t(frames);
    // libpng numbers the first frame's fcTL, unless the default image is hidden.
    r.NextSequence = defaultImageHidden ? 0 : 1;
    return true;
  });
}

bool WriteFrame(PNGWriter& w, RBInteger x, RBInteger y, double delay, RBInteger dispose, RBInteger blend) {
  if (!Callable(w)) return false;
  int32_t usable = w.RowSource ? RefreshBorrowedRows(w) : w.RowCount;
  FastImageData fast;
  FastImageData* fastData = &fast;
  return Protected(w, [&r = w, usable, x, y, delay, dispose, blend, fastData] {
    png_structp png = Png(r);
    if (!InfoWritten(r)) png_error(png, msg::kInfoBeforeRows);
    if (!HasDestination(r)) png_error(png, msg::kNoDestination);
    if (Ended(r)) png_error(png, msg::kImageEnded);
    if (!r.Animated) png_error(png, msg::kNoAnimation);
    if (r.DefaultHidden && !r.DefaultWritten) png_error(png, msg::kHiddenImageFirst);
    if (r.FramesWritten >= r.FramesDeclared) png_error(png, msg::kTooManyFrames);
    if (ImageDataFailed(r)) png_error(png, msg::kImageDataFailed);
    if (r.Type != r.InfoType || BitDepthProperty(r) != r.InfoBitDepth) png_error(png, msg::kFrameFormat);
    FrameControl frame{};
    if (!DelayFraction(delay, &frame.delayNumerator, &frame.delayDenominator)) png_error(png, msg::kBadDelay);
    // Values past PNG's integers stand out as such; negative ones as outside.
    auto field = [png](RBInteger value) -> uint32_t {
      if (value < 0) png_error(png, msg::kFrameOutside);
      return value > RBInteger(kPngUInt31Max) ? kPngUInt31Max + 1 : uint32_t(value);
    };
    frame.width = field(r.Width);
    frame.height = field(r.Height);
    frame.xOffset = field(x);
    frame.yOffset = field(y);
    frame.disposeOp = dispose < 0 || dispose > 255 ? 255 : uint8_t(dispose);
    frame.blendOp = blend < 0 || blend > 255 ? 255 : uint8_t(blend);
    const bool defaultImage = r.FramesWritten == 0 && !r.DefaultHidden;
    if (const char* why = CheckFrameControl(frame, r.FrozenWidth, r.FrozenHeight, defaultImage))
      png_error(png, why);
    if (!r.Rows || usable <= 0) png_error(png, msg::kNoRows);
    if (static_cast<uint32_t>(usable) < frame.height) png_error(png, msg::kTooFewRows);
    if (r.RowLength < RowBytesOf(r, frame.width)) png_error(png, msg::kRowTooShort);
    FrameBegins(r, frame);
    // The IDAT frame takes the encoder of a still image, and libpng writes
    // its fcTL; fdAT frames are the writer's own.
    if (defaultImage) {
      png_write_frame_head(png, Info(r), nullptr, frame.width, frame.height, frame.xOffset, frame.yOffset,
                           frame.delayNumerator, frame.delayDenominator, frame.disposeOp, frame.blendOp);
      EncodeRows(r, *fastData);
    } else {
      WriteFdatFrame(r, frame);
    }
    ++r.FramesWritten;
    FrameDone(r);
    return true;
  });
}
