// One PNG decoded to 8-bit RGBA rows by plain libpng, and by libpng fed by
// the fast decode path (src/reader/fast_decode.h), with the transformations
// the reader sets: the differential check of the tests and the fuzzer.
// Everything libpng reports is kept, so that two runs compare whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace differential {

struct Decoded {
  bool HeaderRead = false;  // png_read_info and png_read_update_info ran through
  bool RowsRead = false;    // every row came out
  bool EndRead = false;     // png_read_end ran through
  std::string Error;        // libpng's error text, when it stopped
  std::vector<std::string> Warnings;
  uint32_t Width = 0, Height = 0;
  uint64_t RowCalls = 0;              // png_read_row calls that returned
  std::vector<unsigned char> Pixels;  // rows as they came out, all passes
  bool FellBack = false;              // the fast run fell back and plain libpng ran
  int Path = 0;                       // FastDecodePath of the fast run
};

enum class Source { kMemory, kStream };

struct FastSettings {
  Source From = Source::kMemory;
  unsigned Threads = 1;
  uint64_t MinFastBytes = 0;
};

// Plain libpng from memory.
Decoded DecodePlain(const std::string& png);
// Through the component; on its fallback, plain libpng again from the start.
Decoded DecodeFast(const std::string& png, const FastSettings& settings);
// "" when both agree, else what differs first.
std::string Difference(const Decoded& plain, const Decoded& fast);
// The PNG with every chunk's CRC made right, so that damage reaches the
// checks beyond it.
std::string WithCrcsFixed(const std::string& png);

}  // namespace differential
