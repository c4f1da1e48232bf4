// The writer's own image data path: for an 8-bit image whose rows are all
// held, with or without interlacing, the rows (or the Adam7 passes' rows)
// are filtered as libpng filters them and compressed on several threads
// (image_data_encoder.h), and the stream is written as IDAT chunks of
// libpng's size. libpng writes every other chunk
// and ends in the state png_write_image leaves.
#pragma once

#include <png.h>

#include <cstdint>
#include <vector>

#include "writer/image_data_encoder.h"
#include "writer/writer.h"

// What the path needs beyond the body's frame: the caller keeps it in the
// frame that establishes the recovery point, so a longjmp out of libpng
// still stops the threads, frees the buffers and gives libpng its error
// callbacks back.
//
// While the threads run, libpng's error and warning callbacks first stop
// them: the host's event handlers never run beside threads reading the
// rows (a handler may resize the memory blocks they are in). The caller
// then compresses what is left alone.
struct FastImageData {
  FastImageData() = default;
  FastImageData(const FastImageData&) = delete;
  FastImageData& operator=(const FastImageData&) = delete;
  ~FastImageData();

  ImageDataRows rows;
  ImageDataEncoder encoder;
  std::vector<uint8_t> chunk;  // one IDAT being filled
  std::vector<uint8_t> zeroRow;
  std::vector<uint8_t> passRow;  // an Adam7 palette image's rows for libpng

  // Set while the stopping callbacks are installed on its libpng state.
  PNGWriter* writer = nullptr;
};

// Writes all image data of the held rows (r.Rows, every row at least the
// header's row bytes) inside the running recovery point; an error on the
// way leaves through libpng's error path. False, with nothing written,
// when the path does not apply or cannot start: libpng then writes the rows.
bool WriteImageDataFast(PNGWriter& w, FastImageData& fast);
