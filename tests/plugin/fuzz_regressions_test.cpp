// Inputs the fuzz targets found, as plain tests. Each names what went wrong.
#include <string>

#include "plugin_test.h"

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
  EXPECT_TRUE(host().Call<bool>(writer, "OpenWriteDestination(file as folderitem) as boolean", file));
  EXPECT_TRUE(host().Call<bool>(writer, "SetGrayPicture(pict as picture, mask as picture = nil) as boolean", grey,
                                REALpicture(nullptr)));
  host().Call<bool>(writer,
                    "SetHeader(Interlace as boolean = false, Filter as integer = -1, Compression as Integer = "
                    "-1) as boolean",
                    true, RBInteger(-100), RBInteger(10));
  host().Call<bool>(writer, "WriteInfo as boolean");
  EXPECT_FALSE(host().Call<bool>(writer, "WriteRows as boolean"));
  EXPECT_FALSE(host().Call<bool>(writer, "WriteRows as boolean"));
  host().Release(writer);
  host().Release(grey);
  host().Release(file);
  EXPECT_EQ(LeakCheck(), 0) << "libpng's row buffers leaked";
}

}  // namespace
