// The canvas of an animated PNG as a viewer shows it: each frame's rows
// blended in at its offsets, and its region disposed of before the next
// frame is drawn. Pixels are RGBA, as the reader delivers rows: 8-bit
// samples, or 16-bit big-endian ones with Keep16Bit.
//
// A plain record, all zeros when empty, released by ReleaseFrameCanvas: it
// can live in the reader's record beside libpng's state. Nothing here calls
// libpng, and rows are blended without allocating.
#pragma once

#include <cstddef>
#include <cstdint>

#include "png/frame_control.h"

struct FrameCanvas {
  uint8_t* Pixels;  // Height rows of RowBytes, top row first
  uint8_t* Saved;   // the region under the current frame, when it is disposed to "previous"
  uint32_t Width;
  uint32_t Height;
  size_t RowBytes;
  uint8_t SampleBytes;  // 1 or 2
  bool Drawing;         // a frame was begun: its disposal is due before the next
  FrameControl Current;
  DisposeOp CurrentDispose;  // the op in effect for Current
};

// A transparent black canvas; false when the size is not 1 to 2^31 - 1 each
// way, sampleBytes not 1 or 2, a row would not fit a memory block, or the
// memory cannot be had. Anything the canvas held before is released first.
bool InitFrameCanvas(FrameCanvas& canvas, uint32_t width, uint32_t height, unsigned sampleBytes);
void ReleaseFrameCanvas(FrameCanvas& canvas);

// Disposes of the frame drawn before, as its dispose op says, then makes
// this frame the current one (remembering what lies under it when it is to
// be disposed to "previous"). first: the first frame of the animation.
// defaultImage: the frame is the default image, whose region is the canvas.
// Returns why the frame cannot be drawn (CheckFrameControl, or no memory
// for the region under a frame disposed to "previous": that buffer, as large
// as the canvas, is made at the first such frame), or null; a refused frame
// changes nothing.
const char* BeginFrame(FrameCanvas& canvas, const FrameControl& frame, bool first, bool defaultImage);

// Blends row y of the current frame (its width in pixels, RGBA samples of
// the canvas's size) into the canvas with the frame's blend op; false, and
// nothing drawn, for a row outside the frame or no frame begun.
bool BlendFrameRow(FrameCanvas& canvas, uint32_t y, const uint8_t* row);

// Row y of the canvas, RowBytes long; null past the last row.
const uint8_t* CanvasRow(const FrameCanvas& canvas, uint32_t y);

// One pixel of straight-alpha "over" on 0..max samples, as the PNG standard
// composites a foreground pixel onto a background with alpha, exactly:
// alpha = fa + ba (1 - fa), colour = (fc fa + bc ba (1 - fa)) / alpha, each
// rounded to the nearest integer. fg and bg hold red, green, blue, alpha;
// the result is written to bg. A transparent foreground leaves bg as it is.
void CompositeOver(const uint32_t fg[4], uint32_t bg[4], uint32_t max);
