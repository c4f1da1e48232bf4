// A PNGWriterZUX on the stand-in host writing rows held in memory blocks
// (made once, reused by every encode): Threads, memory destination,
// SetRows, SetHeader(interlace, -1, level), the palette for palette
// images, WriteInfo, WriteRows, WriteEnd, Finish.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "standin.h"

namespace bench {

class RowsWriter {
 public:
  // pixels: height rows of width pixels of the colour type, bit depth 8;
  // palette: the colours of a palette image.
  RowsWriter(standin::Host& host, uint32_t width, uint32_t height, int type,
             const std::vector<uint8_t>& pixels, const std::vector<RBColor>& palette = {});
  ~RowsWriter();
  RowsWriter(const RowsWriter&) = delete;
  RowsWriter& operator=(const RowsWriter&) = delete;

  // The PNG, or "" when a call failed.
  std::string Encode(int threads, int level, bool interlace = false);

 private:
  standin::Host& host_;
  uint32_t width_, height_;
  int type_;
  REALarray rows_ = nullptr;
  REALarray palette_ = nullptr;
};

}  // namespace bench
