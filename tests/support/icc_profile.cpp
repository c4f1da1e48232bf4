#include "icc_profile.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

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

namespace {

constexpr uint32_t kAdlerBase = 65521;

uint32_t Adler(const std::string& p) {
  return uint32_t(adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(p.data()), uInt(p.size())));
}

uint32_t Crc(const std::string& p) {
  return uint32_t(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(p.data()), uInt(p.size())));
}

}  // namespace

std::string SrgbLookalikeIccProfile() {
  const size_t n = 3024;
  const uint32_t adlerTarget = 0xa054d762, crcTarget = 0x5d5129ce;
  std::string p = SmallIccProfile();
  p.resize(n, '\x80');
  for (size_t i = 132; i < n; ++i) p[i] = '\x80';
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) p[at + i] = char(v >> (24 - 8 * i));
  };
  put32(0, uint32_t(n));
  put32(64, 1);                                // relative colorimetric, as that profile
  for (size_t i = 84; i < 100; ++i) p[i] = 0;  // no MD5
  auto byte = [&](size_t i) { return uint8_t(p[i]); };
  auto add = [&](size_t i, int d) { p[i] = char(byte(i) + d); };

  // Adler-32's low half is 1 + the byte sum: raise bytes of the first region.
  const uint32_t a = Adler(p) & 0xFFFF, wantA = adlerTarget & 0xFFFF;
  uint32_t raise = (wantA + kAdlerBase - a) % kAdlerBase;
  for (size_t i = 132; raise > 0; ++i) {
    int d = raise < 127 ? int(raise) : 127;
    add(i, d);
    raise -= uint32_t(d);
  }
  // Its high half weighs byte i by n - i: +d at i and -d at i + 1 add d to it alone.
  const uint32_t b = Adler(p) >> 16, wantB = adlerTarget >> 16;
  uint32_t more = (wantB + kAdlerBase - b) % kAdlerBase;
  for (size_t i = 800; more > 0; i += 2) {
    int d = more < 127 ? int(more) : 127;
    add(i, d);
    add(i + 1, -d);
    more -= uint32_t(d);
  }
  // CRC-32 is linear: +1 -1 -1 +1 on four bytes leaves Adler-32 alone and
  // changes the CRC by a fixed amount; a set of such windows reaches any CRC.
  const size_t first = 2000, windows = (n - first) / 4;
  const std::string zeros(n, '\0');
  const uint32_t base = Crc(zeros);
  std::vector<uint32_t> effect(windows);
  for (size_t w = 0; w < windows; ++w) {
    std::string diff = zeros;
    size_t at = first + 4 * w;
    diff[at] = char(byte(at) ^ uint8_t(byte(at) + 1));
    diff[at + 1] = char(byte(at + 1) ^ uint8_t(byte(at + 1) - 1));
    diff[at + 2] = char(byte(at + 2) ^ uint8_t(byte(at + 2) - 1));
    diff[at + 3] = char(byte(at + 3) ^ uint8_t(byte(at + 3) + 1));
    effect[w] = Crc(diff) ^ base;
  }
  // Gaussian elimination over GF(2), each row remembering its windows.
  struct Row {
    uint32_t value;
    std::vector<bool> uses;
  };
  std::vector<Row> basis;
  for (size_t w = 0; w < windows; ++w) {
    Row row{effect[w], std::vector<bool>(windows)};
    row.uses[w] = true;
    for (const Row& r : basis) {
      if ((row.value ^ r.value) < row.value) {
        row.value ^= r.value;
        for (size_t k = 0; k < windows; ++k) row.uses[k] = row.uses[k] != r.uses[k];
      }
    }
    if (row.value) {
      basis.push_back(row);
      // Keep the basis sorted by leading bit, highest first.
      for (size_t k = basis.size() - 1; k > 0 && basis[k].value > basis[k - 1].value; --k)
        std::swap(basis[k], basis[k - 1]);
    }
  }
  uint32_t need = Crc(p) ^ crcTarget;
  std::vector<bool> use(windows);
  for (const Row& r : basis) {
    if ((need ^ r.value) < need) {
      need ^= r.value;
      for (size_t k = 0; k < windows; ++k) use[k] = use[k] != r.uses[k];
    }
  }
  for (size_t w = 0; w < windows; ++w) {
    if (!use[w]) continue;
    size_t at = first + 4 * w;
    add(at, 1), add(at + 1, -1), add(at + 2, -1), add(at + 3, 1);
  }
  return (Adler(p) == adlerTarget && Crc(p) == crcTarget) ? p : std::string();
}

}  // namespace pngtest
