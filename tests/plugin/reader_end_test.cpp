// What follows the image data, and handlers that end their own reader.
#include <algorithm>

#include "png_chunks.h"
#include "reader_fixture.h"

namespace readertest {
namespace {

// The PNG without its last chunk, IEND, or cut inside it.
std::string WithoutEnd(const std::string& png, size_t keptOfEnd = 0) {
  std::vector<pngtest::Chunk> chunks = pngtest::Chunks(png);
  return png.substr(0, chunks.back().offset + keptOfEnd);
}

// A tEXt chunk with a broken CRC between the image data and IEND.
std::string BrokenTextAfterTheImage(const std::string& png) {
  std::vector<pngtest::Chunk> chunks = pngtest::Chunks(png);
  std::string text = pngtest::MakeChunk("tEXt", std::string("Comment\0after the rows", 21));
  text[text.size() - 1] ^= 0x5A;
  return png.substr(0, chunks.back().offset) + text + png.substr(chunks.back().offset);
}

// The checks libpng makes after the image data run, and what they find is a
// Warning: the rows already read stand.
TEST_F(ReaderTest, WhatFollowsTheImageDataIsCheckedWithAWarning) {
  const std::string png = PatternPNG(3, 2, true);
  const std::string interlaced = PatternPNG(3, 2, false, true);
  struct Case {
    const char* name;
    std::string data;
    bool warns;
  } cases[] = {
      {"complete", png, false},
      {"complete, interlaced", interlaced, false},
      {"no IEND", WithoutEnd(png), true},
      {"IEND cut", WithoutEnd(png, 6), true},
      {"no IEND, interlaced", WithoutEnd(interlaced), true},
      {"broken chunk after the image data", BrokenTextAfterTheImage(png), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    REALobject reader = Applied(c.data);
    EXPECT_TRUE(ReadPicture(reader));
    EXPECT_EQ(PictureImage(reader).size(),
              host().GetInteger(reader, "Width") * host().GetInteger(reader, "Height"));
    EXPECT_TRUE(Messages(reader, "Error").empty());
    EXPECT_EQ(Messages(reader, "Warning").size(), c.warns ? 1u : 0u);

    // Row by row the last row brings the same check.
    REALobject rows = Applied(c.data);
    uint32_t width = static_cast<uint32_t>(host().GetInteger(rows, "Width"));
    uint32_t height = static_cast<uint32_t>(host().GetInteger(rows, "Height"));
    int passes = static_cast<int>(host().GetInteger(rows, "Interlacing"));
    EXPECT_EQ(ReadAllRows(rows, width, height, passes).size(), size_t(width) * height);
    EXPECT_TRUE(Messages(rows, "Error").empty());
    EXPECT_EQ(Messages(rows, "Warning").size(), c.warns ? 1u : 0u);
    EXPECT_TRUE(ReadRowInto(rows, kReadRow, width * 4).empty()) << "a row past the image";
  }
}

// The one-call loaders keep such an image as well.
TEST_F(ReaderTest, OneCallLoadKeepsAnImageWithoutIEND) {
  REALstring data = host().NewString(WithoutEnd(PatternPNG(4, 3, false)), kEncodingNone);
  REALpicture picture = host().CallGlobal<REALpicture>(pngzux::global::kStringToPicture, data, 0.0f, false);
  host().Release(data);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(host().Width(picture), 4);
  host().Release(picture);
}

// A handler may drop the program's last reference to the reader while
// libpng is inside it, on the Error path and on the Warning path (the end
// checks' Warning comes from libpng's error path, with a longjmp after it).
// The call runs to its end on a living object, which dies once it returns;
// ASan shows any use of the freed record.
using ReaderEndEvents = BothAttachments<ReaderTest>;

TEST_P(ReaderEndEvents, HandlerReleasingTheReaderIsSafe) {
  const std::string png = PatternPNG(3, 2, true);
  std::string badGamma;
  {
    pngtest::EncodeOptions o = Format(2, 2, 2, 8);
    o.hasGamma = true;
    o.fileGamma = 0.5;
    badGamma = MakePNG(o, [](uint32_t, uint32_t) { return std::vector<uint16_t>{1, 2, 3}; });
    for (const pngtest::Chunk& c : pngtest::Chunks(badGamma)) {
      if (c.type == "gAMA") badGamma[c.offset + 8 + c.length] ^= 0x55;  // a CRC byte
    }
  }
  std::string cutData = png;
  for (const pngtest::Chunk& c : pngtest::Chunks(png)) {
    if (c.type == "IDAT") cutData[c.offset + 8 + c.length / 2] ^= 0x5A;  // broken image data
  }
  enum Step { kApply, kPicture, kRows };
  struct Case {
    const char* name;
    std::string data;
    Step last;
    const char* releaseOn;
    bool result;
  } cases[] = {
      {"not a PNG", "GIF89a, not a PNG at all", kApply, "Error", false},
      {"bad CRC in gAMA", badGamma, kApply, "Warning", true},
      {"broken image data", cutData, kPicture, "Error", false},
      {"no IEND", WithoutEnd(png), kPicture, "Warning", true},
      {"broken image data, by row", cutData, kRows, "Error", false},
      {"no IEND, by row", WithoutEnd(png), kRows, "Warning", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    REALobject reader = host().NewObject(kClass, true);  // the program's only reference
    ASSERT_TRUE(OpenData(reader, c.data));
    if (c.last != kApply) {
      ASSERT_TRUE(Apply(reader));
    }
    ASSERT_TRUE(host().Events(reader).empty());
    std::vector<std::string> seen;
    host().OnEvent(reader, [&](const standin::EventRecord& e) {
      seen.push_back(e.event);
      if (e.event == c.releaseOn && std::count(seen.begin(), seen.end(), e.event) == 1)
        host().Release(reader);
    });
    bool result = false;
    if (c.last == kApply) result = Apply(reader);
    if (c.last == kPicture) result = ReadPicture(reader);
    if (c.last == kRows) {
      // Rows until the one that raises the event; the reader is gone after it.
      REALmemoryBlock block = host().NewMemoryBlock(3 * 4);
      for (int y = 0; y < 2 && seen.empty(); ++y) result = host().Call<bool>(reader, kReadRow, block);
      host().Release(block);
    }
    EXPECT_EQ(result, c.result);
    EXPECT_NE(std::find(seen.begin(), seen.end(), std::string(c.releaseOn)), seen.end());
    EXPECT_FALSE(host().IsAlive(reader)) << "the reader outlived its last reference";
    for (const std::string& problem : host().TakeProblems()) ADD_FAILURE() << problem;
  }
}

INSTANTIATE_BOTH_ATTACHMENTS(ReaderEndEvents);

}  // namespace
}  // namespace readertest
