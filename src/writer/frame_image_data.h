// The image data of an animation's fdAT frames. libpng's APNG writing runs
// every frame through one write state, which allocates its row buffers anew
// for each frame and frees only the last; so each fdAT frame is compressed
// by a write state of its own (the writer's filter and level, libpng's row
// path), and its stream goes out as fcTL and fdAT chunks numbered by the
// writer. libpng then only counts the frame.
#pragma once

#include <cstdint>

#include "png/frame_control.h"
#include "writer/writer.h"

// Inside the writer's recovery point: fcTL and the fdAT chunks of the held
// rows (frame.height of them) as the next frame.
void WriteFdatFrame(PNGWriter& w, const FrameControl& frame);
// The frame's write state and stream, when an error left them.
void ReleaseFrameEncoder(PNGWriter& w);
