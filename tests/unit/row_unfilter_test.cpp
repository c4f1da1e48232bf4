// The rows' unfilter of the fast decode path against the test support's
// own (zlib and an unfilter that shares no code with the plugin): every
// filter type on every pixel size, 1-bit to 16-bit RGBA, one pass and
// Adam7, the rows handed over in runs of every size from one row to many;
// and a filter type the PNG standard does not define.
#include "reader/row_unfilter.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "png_chunks.h"
#include "png_unfilter.h"

namespace {

struct Case {
  const char* name;
  uint8_t colorType, bitDepth;
  uint32_t width, height;
  bool interlace;
  unsigned pixelBytes;  // the filters' bpp
};

const Case kCases[] = {
    {"grey 1-bit", 0, 1, 29, 9, false, 1},        {"grey 8-bit", 0, 8, 17, 9, false, 1},
    {"grey+alpha 8-bit", 4, 8, 17, 9, false, 2},  {"RGB 8-bit", 2, 8, 23, 9, false, 3},
    {"RGBA 8-bit", 6, 8, 23, 9, false, 4},        {"RGB 16-bit", 2, 16, 11, 9, false, 6},
    {"RGBA 16-bit", 6, 16, 11, 9, false, 8},      {"palette 4-bit", 3, 4, 13, 9, false, 1},
    {"RGBA 8-bit, Adam7", 6, 8, 23, 19, true, 4}, {"RGB 8-bit, Adam7, 3 x 2", 2, 8, 3, 2, true, 3},
};

// The image's filtered rows, pass by pass, each with a filter type from
// the rows' order (all five in turn) and bytes of a fixed noise.
struct Pass {
  size_t rowBytes;  // the filter byte included
  uint32_t rows;
};

std::vector<Pass> Passes(const PngHeader& h) {
  std::vector<Pass> passes;
  for (int pass = 0; pass < PassCount(h); ++pass) {
    uint64_t width, height;
    PassSize(h, pass, &width, &height);
    if (height > 0) passes.push_back({static_cast<size_t>(FilteredRowBytes(h, width)), uint32_t(height)});
  }
  return passes;
}

std::vector<uint8_t> Filtered(const std::vector<Pass>& passes) {
  std::vector<uint8_t> bytes;
  uint32_t seed = 12345, row = 0;
  for (const Pass& p : passes) {
    for (uint32_t y = 0; y < p.rows; ++y, ++row) {
      bytes.push_back(static_cast<uint8_t>(row % 5));
      for (size_t i = 1; i < p.rowBytes; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes.push_back(static_cast<uint8_t>(seed >> 16));
      }
    }
  }
  return bytes;
}

// The support's unfilter, pass by pass.
std::vector<uint8_t> Expected(const std::vector<Pass>& passes, const std::vector<uint8_t>& filtered,
                              unsigned pixelBytes) {
  std::vector<uint8_t> out;
  size_t at = 0;
  for (const Pass& p : passes) {
    const size_t size = p.rowBytes * p.rows;
    const std::string deflated =
        pngtest::Deflated(std::string(filtered.begin() + at, filtered.begin() + at + size));
    std::vector<std::vector<uint8_t>> rows;
    EXPECT_TRUE(pngtest::Unfilter(std::vector<uint8_t>(deflated.begin(), deflated.end()), p.rowBytes - 1,
                                  pixelBytes, p.rows, &rows));
    for (const std::vector<uint8_t>& r : rows) {
      out.push_back(0);
      out.insert(out.end(), r.begin(), r.end());
    }
    at += size;
  }
  return out;
}

class RowUnfilterTest : public ::testing::TestWithParam<Case> {};

TEST_P(RowUnfilterTest, GivesTheStandardsRowsInRunsOfAnySize) {
  const Case& c = GetParam();
  const PngHeader h{c.width, c.height, c.bitDepth, c.colorType, uint8_t(c.interlace ? 1 : 0)};
  EXPECT_EQ(FilterPixelBytes(h), c.pixelBytes);
  const std::vector<Pass> passes = Passes(h);
  const std::vector<uint8_t> filtered = Filtered(passes);
  ASSERT_EQ(filtered.size(), FilteredImageBytes(h));
  const std::vector<uint8_t> expected = Expected(passes, filtered, c.pixelBytes);

  for (size_t capacity : {size_t(1), size_t(37), size_t(300), size_t(1) << 20}) {
    SCOPED_TRACE(capacity);
    RowUnfilter unfilter(h);
    ASSERT_TRUE(unfilter.Init());
    RowUnfilter::Cursor at = unfilter.First();
    std::vector<uint8_t> rows = filtered;
    size_t done = 0;
    while (size_t run = unfilter.TakeWholeRows(&at, capacity)) {
      ASSERT_LE(done + run, rows.size());
      ASSERT_TRUE(unfilter.Apply(rows.data() + done, run));
      done += run;
    }
    EXPECT_EQ(done, rows.size());
    EXPECT_EQ(rows, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, RowUnfilterTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (char ch : std::string(info.param.name))
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

TEST(RowUnfilterErrors, AFilterTypeThePngStandardLacksIsRefused) {
  const PngHeader h{4, 3, 8, 6, 0};
  RowUnfilter unfilter(h);
  ASSERT_TRUE(unfilter.Init());
  std::vector<uint8_t> rows(3 * 17, 0);
  rows[17] = 5;  // the second row
  EXPECT_TRUE(unfilter.Apply(rows.data(), 17));
  EXPECT_FALSE(unfilter.Apply(rows.data() + 17, 34));
}

}  // namespace
