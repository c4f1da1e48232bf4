#include "rows_writer.h"

#include <cstring>

#include "pngzux/declarations.h"

namespace bench {

using namespace pngzux::writer;

RowsWriter::RowsWriter(standin::Host& host, uint32_t width, uint32_t height, int type,
                       const std::vector<uint8_t>& pixels, const std::vector<RBColor>& palette)
    : host_(host), width_(width), height_(height), type_(type) {
  size_t rowBytes = pixels.size() / height;
  std::vector<REALobject> blocks;
  for (uint32_t y = 0; y < height; ++y) {
    REALmemoryBlock block = host.NewMemoryBlock(RBInteger(rowBytes));
    memcpy(host.BlockBytes(block), pixels.data() + y * rowBytes, rowBytes);
    blocks.push_back(reinterpret_cast<REALobject>(block));
  }
  rows_ = host.NewObjectArray(blocks);
  for (REALobject b : blocks) host.Release(b);
  if (type == 3) palette_ = host.NewColorArray(palette);
}

RowsWriter::~RowsWriter() {
  host_.Release(reinterpret_cast<REALobject>(rows_));
  if (palette_) host_.Release(reinterpret_cast<REALobject>(palette_));
}

std::string RowsWriter::Encode(int threads, int level, bool interlace) {
  REALobject w = host_.NewObject(kClass);
  host_.Set(w, kThreads, RBInteger(threads));
  host_.Set(w, kWidth, RBInteger(width_));
  host_.Set(w, kHeight, RBInteger(height_));
  host_.Set(w, kType, RBInteger(type_));
  bool ok =
      host_.Call<bool>(w, kOpenWriteDestination, REALfolderItem(nullptr)) &&
      host_.Call<bool>(w, kSetRows, rows_) &&
      host_.Call<bool>(w, kSetHeader, interlace, RBInteger(-1), RBInteger(level)) &&
      (!palette_ || (host_.Call<bool>(w, kSetPaletteData, palette_) && host_.Call<bool>(w, kSetPalette))) &&
      host_.Call<bool>(w, kWriteInfo) && host_.Call<bool>(w, kWriteRows) && host_.Call<bool>(w, kWriteEnd);
  std::string png;
  if (ok) {
    REALstring data = host_.Call<REALstring>(w, kFinish);
    if (data) {
      png = host_.Bytes(data);
      host_.Release(data);
    }
  }
  host_.Release(w);
  return png;
}

}  // namespace bench
