/*
 * Fills a fixed 256-byte ICC profile, the same on every call.
 */
#include "icc_profile.h"

#include <cstdint>

namespace pngtest {

std::string SmallIccProfile() {
  std::string p(256, '\0');
  // The filler starts at 132, after the 128-byte header and the 4-byte tag count, which is written
  // last as 0.
  for (size_t i = 132; i < p.size(); i++) p[i] = char((i * 2654435761u) >> 13);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) p[at + i] = char(v >> (24 - 8 * i));
  };
  put32(0, uint32_t(p.size()));
  p.replace(4, 4, "none");
  put32(8, 0x02100000);
  p.replace(12, 4, "mntr");
  p.replace(16, 4, "RGB ");
  p.replace(20, 4, "XYZ ");
  p.replace(36, 4, "acsp");
  put32(68, 0x0000F6D6);
  put32(72, 0x00010000);
  put32(76, 0x0000D32D);
  put32(128, 0);
  return p;
}

}  // namespace pngtest
