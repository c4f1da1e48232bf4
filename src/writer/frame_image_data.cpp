/*
 * Compresses one animation frame into a complete PNG in memory, then copies its image data into
 * the main file under another chunk type. WriteFdatFrame creates a second libpng write state,
 * EncodeFrame runs it into FrameStream, and the resulting chunks are walked to pick out the IDAT
 * ones. The state and the stream hang on the writer rather than on the stack, because a libpng
 * error jumps past this code and ReleaseFrameEncoder must still find them.
 */
#include "writer/frame_image_data.h"

#include <png.h>

#include <cstdlib>
#include <cstring>

#include "host/messages.h"
#include "png/chunks.h"
#include "png/protected_call.h"
#include "writer/memory_destination.h"

namespace {

constexpr size_t kFrameStreamReserve = 0x10000;
constexpr unsigned char kFcTL[5] = "fcTL";
constexpr unsigned char kFdAT[5] = "fdAT";

// The frame state's output; its I/O pointer is the stream.
void AppendToStream(png_structp png, png_bytep data, size_t length) {
  PNGMemoryData* stream = static_cast<PNGMemoryData*>(png_get_io_ptr(png));
  // png_error does not return: it jumps to the recovery point, so libpng never goes on with a gap
  // in the stream.
  if (!AppendMemoryData(*stream, data, length)) png_error(png, libpng_text::kOutOfMemory);
}

void NoFlush(png_structp) {}

void PutBigEndian32(uint8_t* p, uint32_t value) {
  p[0] = uint8_t(value >> 24);
  p[1] = uint8_t(value >> 16);
  p[2] = uint8_t(value >> 8);
  p[3] = uint8_t(value);
}

void PutBigEndian16(uint8_t* p, uint16_t value) {
  p[0] = uint8_t(value >> 8);
  p[1] = uint8_t(value);
}

// The frame's PNG, whole, into the stream: the writer's header at the
// frame's size, its palette, filter and level.
void EncodeFrame(PNGWriter& w, const FrameControl& frame) {
  png_structp main = Png(w);
  png_infop mainInfo = Info(w);
  png_structp png = static_cast<png_structp>(w.FramePng);
  png_infop info = static_cast<png_infop>(w.FrameInfo);
  png_set_write_fn(png, w.FrameStream, AppendToStream, NoFlush);
  // Its rows bring Progress to the frame's boundary.
  WatchWriteRows(w.Core, png);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colorType = 0, interlace = 0;
  // Depth, colour type and interlacing come from the main header, since a frame may differ from
  // the image only in its size.
  png_get_IHDR(main, mainInfo, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
  png_set_IHDR(png, info, frame.width, frame.height, depth, colorType, interlace, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  png_colorp palette = nullptr;
  int entries = 0;
  if (png_get_PLTE(main, mainInfo, &palette, &entries)) png_set_PLTE(png, info, palette, entries);
  if (w.FilterSet) png_set_filter(png, PNG_FILTER_TYPE_BASE, w.FilterValue);
  if (w.LevelSet) png_set_compression_level(png, w.CompressionLevel);
  png_write_info(png, info);
  png_write_image(png, w.Rows);
  png_write_end(png, nullptr);
}

void WriteFrameControl(png_structp png, uint32_t sequence, const FrameControl& f) {
  uint8_t data[26];
  PutBigEndian32(data, sequence);
  PutBigEndian32(data + 4, f.width);
  PutBigEndian32(data + 8, f.height);
  PutBigEndian32(data + 12, f.xOffset);
  PutBigEndian32(data + 16, f.yOffset);
  PutBigEndian16(data + 20, f.delayNumerator);
  PutBigEndian16(data + 22, f.delayDenominator);
  data[24] = f.disposeOp;
  data[25] = f.blendOp;
  png_write_chunk(png, kFcTL, data, sizeof data);
}

}  // namespace

void ReleaseFrameEncoder(PNGWriter& w) {
  png_structp png = static_cast<png_structp>(w.FramePng);
  png_infop info = static_cast<png_infop>(w.FrameInfo);
  if (png) png_destroy_write_struct(&png, &info);
  w.FramePng = nullptr;
  w.FrameInfo = nullptr;
  FreeMemoryData(w.FrameStream);
  w.FrameStream = nullptr;
}

void WriteFdatFrame(PNGWriter& w, const FrameControl& frame) {
  png_structp main = Png(w);
  // Frees what an earlier frame left if an error cut it short; the pointers are about to be
  // overwritten.
  ReleaseFrameEncoder(w);
  // The frame's state reports through the writer's core: its errors jump
  // back to this recovery point, and Close destroys what they leave.
  w.FramePng =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &w.Core, CoreErrorCallback, CoreWarningCallback);
  if (w.FramePng) w.FrameInfo = png_create_info_struct(static_cast<png_structp>(w.FramePng));
  w.FrameStream = NewMemoryData(kFrameStreamReserve);
  // A failed write state shows here too, as FrameInfo then stays null.
  if (!w.FrameInfo || !w.FrameStream) png_error(main, libpng_text::kOutOfMemory);
  EncodeFrame(w, frame);

  // The frame's IDAT data, in order, become fdAT chunks.
  w.Core.Now = Stage::kImageData;  // until the frame is out
  // fcTL and fdAT share one run of sequence numbers: with NextSequence at 5, a frame of two IDAT
  // chunks uses 5, 6 and 7.
  WriteFrameControl(main, w.NextSequence++, frame);
  const unsigned char* bytes = w.FrameStream->bytes;
  const size_t size = w.FrameStream->size;
  // Starts after the 8-byte PNG signature; 12 is a chunk's length, type and CRC. IHDR at 8 holds
  // 13 bytes, so the next chunk is at 33.
  for (size_t at = 8; at + 12 <= size;) {
    const uint32_t length = ReadBigEndian32(bytes + at);
    const unsigned char* data = bytes + at + 8;
    if (ChunkType(reinterpret_cast<const char*>(bytes + at + 4)) == kIDAT) {
      uint8_t sequence[4];
      PutBigEndian32(sequence, w.NextSequence++);
      // The 4 extra bytes are the sequence number ahead of the data. libpng computes a new CRC, as
      // type and content both changed.
      png_write_chunk_start(main, kFdAT, length + 4);
      png_write_chunk_data(main, sequence, sizeof sequence);
      png_write_chunk_data(main, data, length);
      png_write_chunk_end(main);
    }
    at += 12 + size_t(length);
  }
  w.Core.Now = Stage::kInfoDone;
  // Only now, since bytes and data point into the stream.
  ReleaseFrameEncoder(w);
}
