// pngzux encode --text/--exif/--time, info's metadata lines, and decode
// --16 and the limits.
#include <string>
#include <vector>

#include "tool_support.h"

namespace {

// Sample i is i * 7 cut to a byte, so the second sample is 7, which the 16-bit test relies on. The
// 6 x 4 image ends at 23 * 7 = 161 and does not wrap.
Pam Grey(int width, int height) {
  Pam pam;
  pam.width = width;
  pam.height = height;
  pam.depth = 1;
  pam.tupleType = "GRAYSCALE";
  for (int i = 0; i < width * height; ++i) pam.pixels.push_back(static_cast<uint8_t>(i * 7));
  return pam;
}

// The newline pins the end of the line: "text chunks: 2" does not match "text chunks: 21". The
// start is not pinned.
bool Has(const std::string& text, const std::string& line) {
  return text.find(line + "\n") != std::string::npos;
}

}  // namespace

TEST_F(ToolTest, EncodeWritesMetadataThatInfoShows) {
#if defined(_WIN32)
  GTEST_SKIP() << "on Windows the tool's main() gets its arguments in the ANSI code page, "
                  "so a UTF-8 text argument does not arrive as given";
#endif
  WriteBytes(Path("in.pam"), PamBytes(Grey(6, 4)));
  // A bare TIFF header: MM marks big-endian order, which info must report along with the 8 bytes.
  WriteBytes(Path("exif.bin"), {'M', 'M', 0, 42, 0, 0, 0, 8});
  // The title is split before its last e because a hex escape takes every hex digit after it, and
  // \x9fe would not fit a char. "Comment=a=b" shows that only the first equals sign separates
  // keyword from text.
  ToolRun encoded = Run({"encode", Path("in.pam"), Path("out.png"), "--text",
                         "Title=Gr\xc3\xbc\xc3\x9f"
                         "e",
                         "--text", "Comment=a=b", "--exif", Path("exif.bin"), "--time", "--dpi", "300"});
  ASSERT_TOOL_OK(encoded);
  ToolRun info = Run({"info", Path("out.png")});
  ASSERT_TOOL_OK(info);
  EXPECT_TRUE(Has(info.out, "text chunks: 2")) << info.out;
  EXPECT_TRUE(Has(info.out,
                  "text: Title = Gr\xc3\xbc\xc3\x9f"
                  "e"))
      << info.out;
  EXPECT_TRUE(Has(info.out, "text: Comment = a=b")) << info.out;
  EXPECT_TRUE(Has(info.out, "EXIF: 8 bytes (big-endian)")) << info.out;
  // 300 / 0.0254 = 11811.02, stored as the whole number 11811; back in dpi that is 299.9994, shown
  // as 300.00.
  EXPECT_TRUE(Has(info.out, "resolution: 11811 x 11811 per metre (300.00 x 300.00 dpi)")) << info.out;
  EXPECT_NE(info.out.find("time: 20"), std::string::npos) << info.out;
  EXPECT_TRUE(Has(info.out, "background: none")) << info.out;

  // A malformed argument exits 2; a well-formed one whose keyword is refused exits 1. Both name
  // bad.png, so the one check at the end covers both.
  ToolRun bad = Run({"encode", Path("in.pam"), Path("bad.png"), "--text", "NoEquals"});
  EXPECT_EQ(bad.status, 2) << bad.err;
  ToolRun refused = Run({"encode", Path("in.pam"), Path("bad.png"), "--text", " Lead=x"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("Keyword begins or ends with a space"), std::string::npos) << refused.err;
  EXPECT_FALSE(FileExists(Path("bad.png")));
}

TEST_F(ToolTest, DecodeKeeps16BitsAndHonoursTheLimits) {
  WriteBytes(Path("in.pam"), PamBytes(Grey(5, 3)));
  ASSERT_TOOL_OK(Run({"encode", Path("in.pam"), Path("grey.png")}));
  ToolRun wide = Run({"decode", "--16", Path("grey.png"), Path("wide.pam")});
  ASSERT_TOOL_OK(wide);
  const std::vector<uint8_t> bytes = ReadBytes(Path("wide.pam"));
  const std::string text(bytes.begin(), bytes.end());
  ASSERT_NE(text.find("MAXVAL 65535\n"), std::string::npos);
  // 7 is the length of "ENDHDR\n"; the samples start right after it.
  const size_t start = text.find("ENDHDR\n") + 7;
  ASSERT_EQ(bytes.size() - start, 5u * 3 * 8);
  // Grey 7 widened to 16 bits: 7 * 257, red, green and blue; alpha 65535.
  const std::vector<uint8_t> second(bytes.begin() + start + 8, bytes.begin() + start + 16);
  EXPECT_EQ(second, (std::vector<uint8_t>{7, 7, 7, 7, 7, 7, 255, 255}));

  // The limits are inclusive: 5 x 3 passes at exactly 5 and 3, and fails at 4 or 2.
  ASSERT_TOOL_OK(Run({"decode", "--max-width", "5", "--max-height", "3", Path("grey.png"), Path("ok.pam")}));
  ToolRun narrow = Run({"decode", "--max-width", "4", Path("grey.png"), Path("no.pam")});
  EXPECT_EQ(narrow.status, 1);
  EXPECT_NE(narrow.err.find("Image width exceeds user limit in IHDR"), std::string::npos) << narrow.err;
  ToolRun low = Run({"decode", "--max-height", "2", Path("grey.png"), Path("no.pam")});
  EXPECT_NE(low.err.find("Image height exceeds user limit in IHDR"), std::string::npos) << low.err;
  EXPECT_EQ(Run({"decode", "--16", "--swap-rb", Path("grey.png"), Path("no.pam")}).status, 2);
}
