// pngzux animate and frames: PAM frames into an animated PNG and back, frame
// for frame, with the delays; info shows the animation; the HDR lines.
#include <string>
#include <vector>

#include "apng_decode.h"
#include "tool_support.h"

namespace {

// RGBA frames of one size that tell every pixel and frame apart, with
// transparent and translucent pixels.
Pam Frame(int index, int width, int height) {
  Pam pam;
  pam.width = width;
  pam.height = height;
  pam.depth = 4;
  pam.tupleType = "RGB_ALPHA";
  for (int i = 0; i < width * height; ++i) {
    pam.pixels.insert(pam.pixels.end(), {uint8_t(i * 11 + index * 50), uint8_t(index * 70), uint8_t(i * 3),
                                         uint8_t((i + index) % 3 == 0 ? 255 : (i * 40 + index) % 256)});
  }
  return pam;
}

bool Has(const std::string& text, const std::string& line) {
  return text.find(line + "\n") != std::string::npos;
}

}  // namespace

TEST_F(ToolTest, AnimateAndFramesRoundTrip) {
  std::vector<std::string> args = {"animate", Path("anim.png")};
  for (int i = 0; i < 3; ++i) {
    WriteBytes(Path("in" + std::to_string(i) + ".pam"), PamBytes(Frame(i, 5, 3)));
    args.push_back(Path("in" + std::to_string(i) + ".pam"));
  }
  args.insert(args.end(), {"--delay", "0.25", "--plays", "2"});
  ASSERT_TOOL_OK(Run(args));
  const std::vector<uint8_t> png = ReadBytes(Path("anim.png"));
  pngtest::DecodedApng decoded = pngtest::DecodeApng(std::string(png.begin(), png.end()));
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_EQ(decoded.frames.size(), 3u);
  EXPECT_EQ(decoded.plays, 2u);
  ToolRun check;
  if (RunProgram({"pngcheck", Path("anim.png")}, check)) EXPECT_EQ(check.status, 0) << check.out << check.err;

  ToolRun info = Run({"info", Path("anim.png")});
  ASSERT_TOOL_OK(info);
  EXPECT_TRUE(Has(info.out, "frames: 3, played 2 times")) << info.out;
  EXPECT_TRUE(Has(info.out, "cICP: none")) << info.out;

  ToolRun frames = Run({"frames", Path("anim.png"), Path("out/frames")});
  ASSERT_TOOL_OK(frames);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const std::string name = "frame-000" + std::to_string(i + 1) + ".pam";
    // Each frame is the whole image with blend source: the canvas shows it
    // exactly (colours where some alpha is left).
    Pam got = ParsePamBytes(ReadBytes(Path("out/frames/" + name)));
    Pam want = Frame(i, 5, 3);
    ASSERT_EQ(got.pixels.size(), want.pixels.size());
    for (size_t p = 0; p < got.pixels.size(); p += 4)
      if (want.pixels[p + 3] == 0)
        std::fill(got.pixels.begin() + p, got.pixels.begin() + p + 3, 0),
            std::fill(want.pixels.begin() + p, want.pixels.begin() + p + 3, 0);
    EXPECT_EQ(got.pixels, want.pixels);
    EXPECT_TRUE(Has(frames.out, name + ": delay 0.25 s (1/4), 5 x 3 at 0, 0")) << frames.out;
  }

  // Usage: no frame given, frames of two sizes, a delay out of range.
  EXPECT_EQ(Run({"animate", Path("x.png")}).status, 2);
  WriteBytes(Path("big.pam"), PamBytes(Frame(0, 6, 3)));
  EXPECT_EQ(Run({"animate", Path("x.png"), Path("in0.pam"), Path("big.pam")}).status, 1);
  EXPECT_EQ(Run({"animate", Path("x.png"), Path("in0.pam"), "--delay", "-1"}).status, 2);
  EXPECT_FALSE(FileExists(Path("x.png")));
}
