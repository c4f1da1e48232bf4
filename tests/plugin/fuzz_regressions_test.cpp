// Inputs the fuzz targets found, as plain tests. Each names what went wrong.
#include <string>

#include "plugin_test.h"
#include "png_chunks.h"
#include "png_decode.h"
#include "pngzux/declarations.h"
#include "temp_folder.h"

// Under LeakSanitizer: memory nothing points at, reported, as a count.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace {

int LeakCheck() { return __lsan_do_recoverable_leak_check ? __lsan_do_recoverable_leak_check() : 0; }

class FuzzRegression : public PluginTest {};

// A compression level zlib refuses makes libpng fail on the first row; a
// second WriteRows then started libpng's rows again over the failed state,
// and libpng's row buffers of the first attempt were lost.
TEST_F(FuzzRegression, WriteRowsAgainAfterALibpngErrorLeaksNothing) {
  ASSERT_EQ(LeakCheck(), 0) << "leaks before the test";
  REALobject writer = host().NewObject("PNGWriterZUX");
  const std::string folder = pngtest::MakeTempFolder("pngzux-fuzz-regression");
  REALfolderItem file = host().NewFolderItem(folder + "/out.png");
  REALpicture grey = host().NewPicture(21, 3);
  EXPECT_TRUE(host().Call<bool>(writer, pngzux::writer::kOpenWriteDestination, file));
  EXPECT_TRUE(host().Call<bool>(writer, pngzux::writer::kSetGrayPicture, grey, REALpicture(nullptr)));
  host().Call<bool>(writer, pngzux::writer::kSetHeader, true, RBInteger(-100), RBInteger(10));
  host().Call<bool>(writer, pngzux::writer::kWriteInfo);
  EXPECT_FALSE(host().Call<bool>(writer, pngzux::writer::kWriteRows));
  EXPECT_FALSE(host().Call<bool>(writer, pngzux::writer::kWriteRows));
  host().Release(writer);
  host().Release(grey);
  host().Release(file);
  pngtest::RemoveTree(folder);
  EXPECT_EQ(LeakCheck(), 0) << "libpng's row buffers leaked";
}

// The writer fuzzer's sequence: a new header after WriteInfo was taken, and
// WriteRows then read 2-pixel rows as 33-pixel ones (a heap overflow in the
// row filter, on one thread or several), or a null row past the fifth
// (Height 500), or wrote a PNG whose header and image data disagree; an
// interlaced header was taken and changed nothing. Every variant is
// refused, and the image goes on at its own size.
TEST_F(FuzzRegression, HeaderChangedAfterWriteInfoIsRefused) {
  struct Variant {
    const char* name;
    const char* property;
    RBInteger value;
    bool interlace;
  };
  const Variant variants[] = {{"Width 33", "Width", 33, false},
                              {"Height 500", "Height", 500, false},
                              {"interlaced", nullptr, 0, true}};
  for (const Variant& v : variants) {
    for (RBInteger threads : {0, 1, 4}) {
      SCOPED_TRACE(std::string(v.name) + ", Threads " + std::to_string(threads));
      REALobject writer = host().Adopt(host().NewObject("PNGWriterZUX"));
      REALpicture picture = host().Adopt(host().NewPicture(2, 5));
      host().SetInteger(writer, "Threads", threads);
      ASSERT_TRUE(host().Call<bool>(writer, pngzux::writer::kOpenWriteDestination, REALfolderItem(nullptr)));
      ASSERT_TRUE(host().Call<bool>(writer, pngzux::writer::kSetRGBPicture, picture, REALpicture(nullptr)));
      ASSERT_TRUE(host().Call<bool>(writer, pngzux::writer::kSetHeader, false, RBInteger(-1), RBInteger(-1)));
      ASSERT_TRUE(host().Call<bool>(writer, pngzux::writer::kWriteInfo));
      const RBInteger before = v.property ? host().GetInteger(writer, v.property) : 0;
      if (v.property) host().SetInteger(writer, v.property, v.value);
      EXPECT_FALSE(
          host().Call<bool>(writer, pngzux::writer::kSetHeader, v.interlace, RBInteger(2), RBInteger(1)));
      if (v.property) {
        EXPECT_FALSE(host().Call<bool>(writer, pngzux::writer::kWriteRows));
        host().SetInteger(writer, v.property, before);
      }
      EXPECT_TRUE(host().Call<bool>(writer, pngzux::writer::kWriteRows));
      EXPECT_TRUE(host().Call<bool>(writer, pngzux::writer::kWriteEnd));
      REALstring png = host().Call<REALstring>(writer, pngzux::writer::kFinish);
      ASSERT_NE(png, nullptr);
      pngtest::DecodedPng decoded = pngtest::DecodePng(host().Bytes(host().Adopt(png)));
      ASSERT_TRUE(decoded.ok) << decoded.error;
      EXPECT_EQ(decoded.width, 2u);
      EXPECT_EQ(decoded.height, 5u);
      EXPECT_EQ(decoded.interlace, 0);
      EXPECT_EQ(decoded.rows, std::vector<std::vector<uint8_t>>(5, std::vector<uint8_t>(6, 255)));
    }
  }
}

// A few bytes declaring a chunk of 2 GiB had libpng read and check 2 GiB
// of the zeros that stood in for the missing data; a read that starts past
// the end of the data now stops at once, as a short file read does.
using FuzzRegressionsEvents = BothAttachments<FuzzRegression>;

TEST_P(FuzzRegressionsEvents, HugeChunkPastTheEndOfAStringStopsAtOnce) {
  std::string header("\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0", 13);
  std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + pngtest::MakeChunk("IHDR", header) +
                    std::string(
                        "\x7f\xff\xff\xff"
                        "abCd",
                        8);
  REALobject reader = host().NewObject("PNGReaderZUX");
  REALstring data = host().NewString(png, kEncodingNone);
  EXPECT_TRUE(host().Call<bool>(reader, pngzux::reader::kOpenData, data));
  EXPECT_FALSE(host().Call<bool>(reader, pngzux::reader::kApplyOptions, -1.0, -1.0));
  std::vector<std::string> events;
  for (const standin::EventRecord& e : host().Events(reader)) events.push_back(e.event + ": " + e.message);
  EXPECT_EQ(events.back(), "Error: Read Error");
  host().Release(data);
  host().Release(reader);
}

INSTANTIATE_BOTH_ATTACHMENTS(FuzzRegressionsEvents);

}  // namespace
