// Calls of PNGWriterZUX through the stand-in host, by their declarations,
// and the small images the writer tests encode.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plugin_test.h"
#include "png_decode.h"
#include "pngzux/declarations.h"
#include "temp_folder.h"

namespace writertest {

using namespace pngzux::writer;

typedef std::vector<std::vector<uint8_t>> Rows;

// An image in PNG byte order at bit depth 8.
struct Image {
  int type = 2;
  uint32_t width = 0;
  Rows rows;
};

inline int ChannelsOf(int type) {
  switch (type) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 1;
    case 4: return 2;
    case 6: return 4;
  }
  return 0;
}

// Distinct bytes in every position, so a shifted or swapped byte shows.
inline Image Pattern(int type, uint32_t width, uint32_t height, int paletteSize = 4) {
  Image image;
  image.type = type;
  image.width = width;
  size_t rowBytes = size_t(width) * ChannelsOf(type);
  for (uint32_t y = 0; y < height; y++) {
    std::vector<uint8_t> row(rowBytes);
    for (size_t i = 0; i < rowBytes; i++) {
      row[i] = type == 3 ? uint8_t((i + y) % paletteSize) : uint8_t(i * 37 + y * 101 + 11);
    }
    image.rows.push_back(row);
  }
  return image;
}

// Smooth rows with some noise: compresses about as a photo does (a third),
// so that large ones are cut into strips on threads.
inline Image PhotoLike(int type, uint32_t width, uint32_t height) {
  Image image;
  image.type = type;
  image.width = width;
  uint32_t state = 12345;
  int channels = ChannelsOf(type);
  for (uint32_t y = 0; y < height; ++y) {
    std::vector<uint8_t> row(size_t(width) * channels);
    for (size_t i = 0; i < row.size(); ++i) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      uint32_t x = uint32_t(i / channels);
      row[i] = uint8_t((x * (i % channels + 1) + y * 2) / 3 + state % 3);
    }
    image.rows.push_back(row);
  }
  return image;
}

// One step of an interlaced image as libpng's row interface takes it: the
// rows of the seven reduced images, in pass order.
inline Rows PassRows(const Image& image) {
  static const int kStartX[7] = {0, 4, 0, 2, 0, 1, 0}, kStepX[7] = {8, 8, 4, 4, 2, 2, 1};
  static const int kStartY[7] = {0, 0, 4, 0, 2, 0, 1}, kStepY[7] = {8, 8, 8, 4, 4, 2, 2};
  int channels = ChannelsOf(image.type);
  Rows out;
  for (int pass = 0; pass < 7; pass++) {
    if (image.width <= uint32_t(kStartX[pass])) continue;
    for (size_t y = kStartY[pass]; y < image.rows.size(); y += kStepY[pass]) {
      std::vector<uint8_t> row;
      for (uint32_t x = kStartX[pass]; x < image.width; x += kStepX[pass]) {
        row.insert(row.end(), image.rows[y].begin() + x * channels,
                   image.rows[y].begin() + (x + 1) * channels);
      }
      out.push_back(row);
    }
  }
  return out;
}

inline RBColor RGB(uint8_t r, uint8_t g, uint8_t b) { return (RBColor(r) << 16) | (RBColor(g) << 8) | b; }

// A file path in a fresh temporary folder, removed with the fixture.
class TempDir {
 public:
  TempDir() : dir_(pngtest::MakeTempFolder("pngzux-writer")) {}
  ~TempDir() { pngtest::RemoveTree(dir_); }
  std::string File(const std::string& name) {
    files_.push_back(dir_ + "/" + name);
    return files_.back();
  }
  const std::string& Path() const { return dir_; }

 private:
  std::string dir_;
  std::vector<std::string> files_;
};

class WriterTest : public PluginTest {
 protected:
  // A new writer with Error and Warning handlers; the host drops it at the
  // end of the test.
  REALobject NewWriter(bool events = true) { return host().Adopt(host().NewObject(kClass, events)); }

  template <typename T>
  T Keep(T ref) {
    return host().Adopt(ref);
  }

  REALmemoryBlock Block(const std::vector<uint8_t>& bytes) {
    REALmemoryBlock block = Keep(host().NewMemoryBlock(RBInteger(bytes.size())));
    if (!bytes.empty()) std::copy(bytes.begin(), bytes.end(), host().BlockBytes(block));
    return block;
  }
  REALarray BlockArray(const Rows& rows) {
    std::vector<REALobject> blocks;
    for (const auto& row : rows) blocks.push_back(Block(row));
    return Keep(host().NewObjectArray(blocks));
  }
  REALarray Colors(const std::vector<RBColor>& colors) { return Keep(host().NewColorArray(colors)); }
  REALarray Integers(const std::vector<RBInteger>& values) { return Keep(host().NewIntegerArray(values)); }
  REALfolderItem FileAt(const std::string& path) { return Keep(host().NewFolderItem(path)); }
  REALstring String(const std::string& bytes, RBEncoding encoding = kEncodingNone) {
    return Keep(host().NewString(bytes, encoding));
  }

  // ---- The methods, typed as the host passes their arguments.
  bool SetHeader(REALobject w, bool interlace = false, RBInteger filter = -1, RBInteger compression = -1) {
    return host().Call<bool>(w, kSetHeader, interlace, filter, compression);
  }
  bool OpenMemory(REALobject w) {
    return host().Call<bool>(w, kOpenWriteDestination, REALfolderItem(nullptr));
  }
  bool OpenFile(REALobject w, const std::string& path) {
    return host().Call<bool>(w, kOpenWriteDestination, FileAt(path));
  }
  bool SetRows(REALobject w, REALarray rows) { return host().Call<bool>(w, kSetRows, rows); }
  bool SetRows(REALobject w, const Rows& rows) { return SetRows(w, BlockArray(rows)); }
  bool WriteInfo(REALobject w) { return host().Call<bool>(w, kWriteInfo); }
  bool WriteRows(REALobject w) { return host().Call<bool>(w, kWriteRows); }
  bool WriteEnd(REALobject w) { return host().Call<bool>(w, kWriteEnd); }
  void WriteRow(REALobject w, REALmemoryBlock row) { host().Call<void>(w, kWriteRow, row); }
  void CloseDestination(REALobject w) { host().Call<void>(w, kCloseDestination); }
  bool SetPaletteData(REALobject w, REALarray colors) {
    return host().Call<bool>(w, kSetPaletteData, colors);
  }
  bool SetAlphaData(REALobject w, REALarray alphas, REALarray colors) {
    return host().Call<bool>(w, kSetAlphaData, alphas, colors);
  }
  bool SetPalette(REALobject w) { return host().Call<bool>(w, kSetPalette); }
  bool SetAlphas(REALobject w) { return host().Call<bool>(w, kSetAlphas); }
  bool SetGamma(REALobject w, double gamma) { return host().Call<bool>(w, kSetGamma, gamma); }
  bool SetsRGB(REALobject w, RBInteger intent) { return host().Call<bool>(w, kSetsRGB, intent); }
  bool SetICCProfile(REALobject w, REALstring name, RBInteger compression, REALstring profile) {
    return host().Call<bool>(w, kSetICCProfile, name, compression, profile);
  }
  bool SetResolution(REALobject w, RBInteger x, RBInteger y, RBInteger unit) {
    return host().Call<bool>(w, kSetResolution, x, y, unit);
  }
  // The bytes of Finish's string ("" for nil), with its encoding.
  std::string Finish(REALobject w, RBEncoding* encoding = nullptr, bool* isNil = nullptr) {
    REALstring data = host().Call<REALstring>(w, kFinish);
    if (isNil) *isNil = data == nullptr;
    if (!data) return "";
    Keep(data);
    if (encoding) *encoding = host().Encoding(data);
    return host().Bytes(data);
  }

  void SetSize(REALobject w, const Image& image) {
    host().SetInteger(w, "Width", RBInteger(image.width));
    host().SetInteger(w, "Height", RBInteger(image.rows.size()));
    host().SetInteger(w, "Type", image.type);
  }

  // The usual order for rows held in memory blocks: memory destination,
  // SetRows, header, metadata, WriteInfo, WriteRows, WriteEnd, Finish.
  std::string WriteImage(REALobject w, const Image& image, bool interlace = false,
                         const std::function<void()>& metadata = {}) {
    EXPECT_TRUE(OpenMemory(w));
    SetSize(w, image);
    EXPECT_TRUE(SetRows(w, image.rows));
    EXPECT_TRUE(SetHeader(w, interlace));
    if (metadata) metadata();
    EXPECT_TRUE(WriteInfo(w));
    EXPECT_TRUE(WriteRows(w));
    EXPECT_TRUE(WriteEnd(w));
    return Finish(w);
  }

  // Error and Warning texts raised on the object so far, as "Error: text".
  std::vector<std::string> EventTexts(REALobject w) {
    std::vector<std::string> texts;
    for (const standin::EventRecord& e : host().Events(w)) texts.push_back(e.event + ": " + e.message);
    return texts;
  }
  size_t ErrorCount(REALobject w) {
    size_t n = 0;
    for (const standin::EventRecord& e : host().Events(w)) n += e.event == "Error";
    return n;
  }
  // The exceptions raised so far, as "Class: message".
  std::vector<std::string> Exceptions() {
    std::vector<std::string> texts;
    for (const standin::RaisedException& e : host().TakeExceptions())
      texts.push_back(e.className + ": " + e.message);
    return texts;
  }
};

}  // namespace writertest
