// Inputs the fuzz targets found, as plain tests. Each names what went wrong.
#include <string>

#include "plugin_test.h"
#include "png_chunks.h"
#include "pngzux/declarations.h"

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
  REALfolderItem file = host().NewFolderItem(::testing::TempDir() + "pngzux_fuzz_regression.png");
  REALpicture grey = host().NewPicture(21, 3);
  EXPECT_TRUE(host().Call<bool>(writer, pngzux::writer::kOpenWriteDestination, file));
  EXPECT_TRUE(host().Call<bool>(writer, pngzux::writer::kSetGrayPicture, grey,
                                REALpicture(nullptr)));
  host().Call<bool>(writer,
                    pngzux::writer::kSetHeader,
                    true, RBInteger(-100), RBInteger(10));
  host().Call<bool>(writer, pngzux::writer::kWriteInfo);
  EXPECT_FALSE(host().Call<bool>(writer, pngzux::writer::kWriteRows));
  EXPECT_FALSE(host().Call<bool>(writer, pngzux::writer::kWriteRows));
  host().Release(writer);
  host().Release(grey);
  host().Release(file);
  EXPECT_EQ(LeakCheck(), 0) << "libpng's row buffers leaked";
}

// A few bytes declaring a chunk of 2 GiB had libpng read and check 2 GiB
// of the zeros that stood in for the missing data; a read that starts past
// the end of the data now stops at once, as a short file read does.
TEST_F(FuzzRegression, HugeChunkPastTheEndOfAStringStopsAtOnce) {
  std::string header("\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0", 13);
  std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + pngtest::MakeChunk("IHDR", header) +
                    std::string("\x7f\xff\xff\xff" "abCd", 8);
  REALobject reader = host().NewObject("PNGReaderZUX");
  REALstring data = host().NewString(png, kEncodingNone);
  EXPECT_TRUE(host().Call<bool>(reader, pngzux::reader::kOpenData, data));
  EXPECT_FALSE(host().Call<bool>(reader,
                                 pngzux::reader::kApplyOptions,
                                 -1.0, -1.0));
  std::vector<std::string> events;
  for (const standin::EventRecord& e : host().Events(reader)) events.push_back(e.event + ": " + e.message);
  EXPECT_EQ(events.back(), "Error: Read Error");
  host().Release(data);
  host().Release(reader);
}

}  // namespace
