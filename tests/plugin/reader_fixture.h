// Shared pieces of the PNGReaderZUX tests: the declarations by their short
// names, fixture PNGs, and calls that read like the host program's.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "plugin_test.h"
#include "png_encode.h"
#include "pngzux/declarations.h"
#include "temp_folder.h"

namespace readertest {

using namespace pngzux::reader;

struct RGBA {
  uint8_t red, green, blue, alpha;
  bool operator==(const RGBA& o) const {
    return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
  }
};
inline std::ostream& operator<<(std::ostream& out, const RGBA& p) {
  return out << "(" << int(p.red) << "," << int(p.green) << "," << int(p.blue) << "," << int(p.alpha) << ")";
}
typedef std::vector<RGBA> Image;  // width * height, top row first

// The samples of pixel (x, y), one per channel of the colour type.
typedef std::function<std::vector<uint16_t>(uint32_t x, uint32_t y)> SampleFunction;

// A PNG of the given format whose pixels come from samples.
inline std::string MakePNG(pngtest::EncodeOptions options, const SampleFunction& samples) {
  std::vector<std::vector<uint8_t>> rows;
  for (uint32_t y = 0; y < options.height; ++y) {
    std::vector<uint16_t> row;
    for (uint32_t x = 0; x < options.width; ++x) {
      std::vector<uint16_t> s = samples(x, y);
      row.insert(row.end(), s.begin(), s.end());
    }
    rows.push_back(pngtest::PackRow(row, options.bitDepth));
  }
  return pngtest::EncodePNG(options, rows);
}

inline pngtest::EncodeOptions Format(uint32_t width, uint32_t height, int colorType, int bitDepth,
                                     bool interlace = false) {
  pngtest::EncodeOptions o;
  o.width = width;
  o.height = height;
  o.colorType = colorType;
  o.bitDepth = bitDepth;
  o.interlace = interlace;
  return o;
}

// An 8-bit RGBA pattern that tells every pixel apart in a small image.
inline RGBA Pattern(uint32_t x, uint32_t y) {
  return RGBA{static_cast<uint8_t>(x * 7 + y * 3), static_cast<uint8_t>(x * 13 + 5),
              static_cast<uint8_t>(y * 11 + 17), static_cast<uint8_t>((x + y) * 37)};
}

// 8-bit RGB (alpha false) or RGBA images of Pattern.
inline std::string PatternPNG(uint32_t width, uint32_t height, bool alpha, bool interlace = false) {
  return MakePNG(Format(width, height, alpha ? 6 : 2, 8, interlace), [&](uint32_t x, uint32_t y) {
    RGBA p = Pattern(x, y);
    if (alpha) return std::vector<uint16_t>{p.red, p.green, p.blue, p.alpha};
    return std::vector<uint16_t>{p.red, p.green, p.blue};
  });
}

inline Image PatternImage(uint32_t width, uint32_t height, bool alpha) {
  Image image;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      RGBA p = Pattern(x, y);
      if (!alpha) p.alpha = 255;
      image.push_back(p);
    }
  }
  return image;
}

// Test names of parameterized cases that carry a name.
struct CaseName {
  template <typename P>
  std::string operator()(const ::testing::TestParamInfo<P>& param) const {
    return param.param.name;
  }
};

}  // namespace readertest

class ReaderTest : public PluginTest {
 protected:
  void TearDown() override {
    for (REALobject object : readers_) host().Release(object);
    readers_.clear();
    for (const std::string& path : files_) remove(path.c_str());
    files_.clear();
    if (!folder_.empty()) pngtest::RemoveTree(folder_);
    folder_.clear();
    PluginTest::TearDown();
  }

  // A new PNGReaderZUX, released at the end of the test.
  REALobject NewReader(bool events = true) {
    REALobject reader = host().NewObject(readertest::kClass, events);
    readers_.push_back(reader);
    return reader;
  }

  // A host string of raw bytes for the duration of one call.
  template <typename F>
  auto WithString(const std::string& bytes, F f) {
    REALstring s = host().NewString(bytes, kEncodingNone);
    auto result = f(s);
    host().Release(s);
    return result;
  }

  bool OpenData(REALobject reader, const std::string& bytes) {
    return WithString(bytes,
                      [&](REALstring s) { return host().Call<bool>(reader, readertest::kOpenData, s); });
  }

  // A file in the test's own temporary folder holding bytes; removed at the
  // end. The folder is new for each test, so runs at once cannot share it.
  std::string TempFile(const std::string& name, const std::string& bytes) {
    if (folder_.empty()) folder_ = pngtest::MakeTempFolder("pngzux-reader");
    std::string path = folder_ + "/" + name;
    EXPECT_TRUE(pngtest::WriteFile(path, bytes));
    files_.push_back(path);
    return path;
  }

  bool OpenFile(REALobject reader, const std::string& path) {
    REALfolderItem file = host().NewFolderItem(path);
    bool ok = host().Call<bool>(reader, readertest::kOpenFile, file);
    host().Release(file);
    return ok;
  }

  bool Apply(REALobject reader, double gamma = 0.0, double screenGamma = -1.0) {
    return host().Call<bool>(reader, readertest::kApplyOptions, gamma, screenGamma);
  }

  bool ReadPicture(REALobject reader) { return host().Call<bool>(reader, readertest::kReadPicture); }

  RBInteger RowBytes(REALobject reader) { return host().Call<RBInteger>(reader, readertest::kRowBytes); }

  // A reader with the PNG opened from a string and the options applied.
  REALobject Applied(const std::string& png, double gamma = -1.0, double screenGamma = -1.0,
                     bool events = true) {
    REALobject reader = NewReader(events);
    EXPECT_TRUE(OpenData(reader, png));
    EXPECT_TRUE(Apply(reader, gamma, screenGamma));
    return reader;
  }

  // One row through ReadRow(mem) into a block of size bytes; empty on false.
  std::vector<uint8_t> ReadRowInto(REALobject reader, const decltype(pngzux::reader::kReadRow)& declaration,
                                   RBInteger size) {
    REALmemoryBlock block = host().NewMemoryBlock(size);
    std::vector<uint8_t> bytes;
    if (host().Call<bool>(reader, declaration, block)) {
      uint8_t* p = host().BlockBytes(block);
      bytes.assign(p, p + size);
    }
    host().Release(block);
    return bytes;
  }

  // The whole image through ReadRow(mem): one block per image row, reused
  // in every interlace pass.
  readertest::Image ReadAllRows(REALobject reader, uint32_t width, uint32_t height, int passes) {
    std::vector<REALmemoryBlock> blocks;
    for (uint32_t y = 0; y < height; ++y) blocks.push_back(host().NewMemoryBlock(width * 4));
    bool ok = true;
    for (int pass = 0; pass < passes && ok; ++pass) {
      for (uint32_t y = 0; y < height && ok; ++y) {
        ok = host().Call<bool>(reader, readertest::kReadRow, blocks[y]);
        EXPECT_TRUE(ok) << "pass " << pass << " row " << y;
      }
    }
    readertest::Image image;
    for (REALmemoryBlock block : blocks) {
      const uint8_t* p = host().BlockBytes(block);
      for (uint32_t x = 0; ok && x < width; ++x, p += 4) image.push_back({p[0], p[1], p[2], p[3]});
      host().Release(block);
    }
    return image;
  }

  // Pict with alpha 255 - mask (255 without a mask).
  readertest::Image PictureImage(REALobject reader) {
    REALpicture pict = host().GetObject(reader, "Pict");
    REALpicture mask = host().GetObject(reader, "Mask");
    readertest::Image image;
    if (!pict) return image;
    int width = host().Width(pict), height = host().Height(pict);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        standin::Pixel c = host().GetPixel(pict, x, y);
        uint8_t alpha = 255;
        if (mask) {
          standin::Pixel m = host().GetPixel(mask, x, y);
          EXPECT_TRUE(m.red == m.green && m.green == m.blue) << "mask not grey at " << x << "," << y;
          alpha = static_cast<uint8_t>(255 - m.red);
        }
        image.push_back({c.red, c.green, c.blue, alpha});
      }
    }
    return image;
  }

  std::vector<std::string> Messages(REALobject reader, const std::string& event) {
    std::vector<std::string> messages;
    for (const standin::EventRecord& e : host().Events(reader)) {
      if (e.event == event) messages.push_back(e.message);
    }
    return messages;
  }

 private:
  std::vector<REALobject> readers_;
  std::vector<std::string> files_;
  std::string folder_;
};

// The same tests on a console host, whose pictures are host rasters.
class ConsoleReaderTest : public ReaderTest {
 protected:
  standin::HostOptions HostOptions() override {
    standin::HostOptions options;
    options.kind = standin::HostKind::Console;
    return options;
  }
};
