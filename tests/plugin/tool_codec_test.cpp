// pngzux encode, decode, info and uncgbi against each other: what goes in
// through PNGWriterZUX or the one-call savers comes back out of
// PNGReaderZUX, and the chunks in between are the ones asked for.
#include <zlib.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <string>
#include <thread>
#include <vector>

#include "icc_profile.h"
#include "tool_support.h"

namespace {

struct Sample {
  uint8_t red, green, blue, alpha;
};
// Few colours, so that every image also fits a palette; channel values that
// tell red from blue and alpha from mask.
const Sample kColours[] = {
    {255, 0, 0, 255}, {0, 255, 0, 0}, {0, 0, 255, 128}, {17, 34, 51, 64}, {250, 240, 230, 255}};
// Runs parallel to kColours: MakeImage uses one index for both, so a grey pixel takes its alpha
// from the colour at the same place. Both arrays need five entries for the modulo there.
const uint8_t kGreys[] = {0, 255, 128, 77, 200};

// Tuple types other than the three tested for get depth 4, so a misspelt name yields RGBA pixels
// under the wrong tuple type.
Pam MakeImage(const std::string& tupleType, int width = 13, int height = 5) {
  Pam pam;
  pam.width = width;
  pam.height = height;
  pam.tupleType = tupleType;
  pam.depth = tupleType == "GRAYSCALE" ? 1 : tupleType == "GRAYSCALE_ALPHA" ? 2 : tupleType == "RGB" ? 3 : 4;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The pattern moves by two places per row, so the five default rows start at 0, 2, 4, 1 and
      // 3 and no two are alike; a lost or exchanged row shows. At x = 3, y = 2 the index is 7 % 5
      // = 2, the translucent blue.
      int k = (x + 2 * y) % 5;
      const Sample& c = kColours[k];
      if (pam.depth <= 2)
        pam.pixels.push_back(kGreys[k]);
      else
        pam.pixels.insert(pam.pixels.end(), {c.red, c.green, c.blue});
      // The even depths are the ones with alpha, which comes last in the pixel.
      if (pam.depth == 2 || pam.depth == 4) pam.pixels.push_back(c.alpha);
    }
  }
  return pam;
}

// Works on its own copy and steps by four bytes, so the image must have four channels; callers
// pass RGB images through ToRgbAlpha first.
Pam SwapRedBlue(Pam pam) {
  for (size_t i = 0; i < pam.pixels.size(); i += 4) std::swap(pam.pixels[i], pam.pixels[i + 2]);
  return pam;
}

// Each argument gets a space in front, so the result can follow the program or command name
// directly in a message.
std::string Describe(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& arg : args) line += " " + arg;
  return line;
}

// The expected image must already be RGBA, since the decoded one has to be. The ASSERT lines leave
// only this function; the calling test goes on after a failure.
void ExpectSameImage(const Pam& actual, const Pam& expected, const std::string& context) {
  ASSERT_EQ(actual.depth, 4) << "no PAM decoded: " << context;
  EXPECT_EQ(actual.tupleType, "RGB_ALPHA") << context;
  EXPECT_EQ(actual.width, expected.width) << context;
  EXPECT_EQ(actual.height, expected.height) << context;
  // The loop indexes both images by the size of the first, so unequal sizes must stop here.
  ASSERT_EQ(actual.pixels.size(), expected.pixels.size()) << context;
  for (size_t i = 0; i < actual.pixels.size(); ++i) {
    if (actual.pixels[i] != expected.pixels[i]) {
      // Turns the byte offset into a position: at width 13, byte 57 is channel 1 of pixel 14,
      // which is (1, 1).
      size_t pixel = i / 4;
      ADD_FAILURE() << context << ": pixel (" << pixel % expected.width << ", " << pixel / expected.width
                    << ") channel " << i % 4 << " is " << int(actual.pixels[i]) << ", expected "
                    << int(expected.pixels[i]);
      // Only the first difference is reported, so a wholly wrong image does not flood the log.
      return;
    }
  }
}

// Returns the first chunk of the type, or null. The pointer leads into the caller's vector, so
// that vector must be a named one that outlives the pointer and is not changed meanwhile.
const Chunk* Find(const std::vector<Chunk>& chunks, const std::string& type) {
  for (const Chunk& chunk : chunks)
    if (chunk.type == type) return &chunk;
  return nullptr;
}

// Adds the two helpers that need the fixture's scratch paths and its way of running the tool. Both
// return a value, so they check with EXPECT, as the ASSERT macros work only in functions returning
// void.
class ToolCodecTest : public ToolTest {
 protected:
  // encode then decode; the decoded image, or depth 0 after a failure.
  Pam RoundTrip(const Pam& image, const std::vector<std::string>& encode,
                const std::vector<std::string>& decode) {
    // The file names are fixed, so each call overwrites the files of the call before. out.png
    // stays behind on purpose of use: callers read its chunks after the round trip.
    WriteBytes(Path("in.pam"), PamBytes(image));
    std::vector<std::string> args = {"encode", Path("in.pam"), Path("out.png")};
    args.insert(args.end(), encode.begin(), encode.end());
    ToolRun run = Run(args);
    EXPECT_EQ(run.status, 0) << "pngzux" << Describe(args) << "\n" << run.err;
    args = {"decode", Path("out.png"), Path("out.pam")};
    args.insert(args.end(), decode.begin(), decode.end());
    run = Run(args);
    EXPECT_EQ(run.status, 0) << "pngzux" << Describe(args) << "\n" << run.err;
    return ParsePamBytes(ReadBytes(Path("out.pam")));
  }
  // Splits the output at newlines and drops whatever follows the last one, so a final line counts
  // only if it is terminated.
  std::vector<std::string> InfoLines(const std::string& png) {
    ToolRun run = Run({"info", png});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lines;
    size_t start = 0, end;
    while ((end = run.out.find('\n', start)) != std::string::npos) {
      lines.push_back(run.out.substr(start, end - start));
      start = end + 1;
    }
    return lines;
  }
};

struct RoundTripCase {
  const char* tupleType;
  std::vector<std::string> encode;
  uint8_t colourType, interlace;  // expected in the PNG header
};

// Each encoding is decoded twice, as a whole picture and with --rows, and the header is checked as
// well, so an option that is silently ignored fails even when the pixels match.
TEST_F(ToolCodecTest, EncodeThenDecodeGivesThePixelsBack) {
  const RoundTripCase cases[] = {
      {"RGB", {}, 2, 0},
      {"RGB_ALPHA", {}, 6, 0},
      {"GRAYSCALE", {}, 0, 0},
      {"GRAYSCALE_ALPHA", {}, 4, 0},
      {"RGB_ALPHA", {"--interlace"}, 6, 1},
      {"GRAYSCALE_ALPHA", {"--interlace", "--filter", "2", "--level", "1"}, 4, 1},
      {"RGB", {"--filter", "248", "--level", "9"}, 2, 0},
      {"RGB", {"--palette"}, 3, 0},
      {"RGB_ALPHA", {"--palette"}, 3, 0},
      {"GRAYSCALE_ALPHA", {"--palette", "--interlace"}, 3, 1},
  };
  for (const RoundTripCase& c : cases) {
    const Pam image = MakeImage(c.tupleType);
    for (const std::vector<std::string>& decode : {std::vector<std::string>{}, {"--rows"}}) {
      std::string context =
          std::string(c.tupleType) + ", encode" + Describe(c.encode) + ", decode" + Describe(decode);
      // The decoder's PAM is RGBA whatever the input was, hence the expanded image as the expected
      // one.
      ExpectSameImage(RoundTrip(image, c.encode, decode), ToRgbAlpha(image), context);
      std::vector<Chunk> chunks = PngChunks(ReadBytes(Path("out.png")));
      ASSERT_FALSE(chunks.empty()) << context;
      ASSERT_EQ(chunks[0].type, "IHDR") << context;
      // IHDR holds width and height in four bytes each, then the bit depth at offset 8, the colour
      // type at 9 and the interlace method at 12.
      EXPECT_EQ(chunks[0].data[9], c.colourType) << context;
      EXPECT_EQ(chunks[0].data[12], c.interlace) << context;
      // Without --gamma nothing but the image is written.
      EXPECT_EQ(Find(chunks, "gAMA"), nullptr) << context;
      const Chunk* transparency = Find(chunks, "tRNS");
      // An even depth means that the source has alpha. Palette entries beyond the end of tRNS
      // count as opaque, so the two opaque colours need no byte there.
      if (c.colourType == 3 && image.depth % 2 == 0) {
        // The translucent entries stand first: 0, 128 and 64 of the five.
        ASSERT_NE(transparency, nullptr) << context;
        EXPECT_EQ(transparency->data.size(), 3u) << context;
      } else {
        // A palette made from RGB is opaque throughout, and the other colour types carry alpha in
        // the pixels or have none.
        EXPECT_EQ(transparency, nullptr) << context;
      }
    }
  }
}

// Images of many bands of rows (the tool reads and writes PAM files a band
// at a time, fills the pictures of large ones on several threads and makes
// the next band of output while the last is written), with a header longer
// than one read, come back whole.
TEST_F(ToolCodecTest, LargeImagesAndLongHeadersComeBackWhole) {
  for (const char* tupleType : {"RGB_ALPHA", "RGB", "GRAYSCALE"}) {
    // RGBA: two pictures of 4 MB, filled on two threads at least.
    Pam image = MakeImage(tupleType, 1100, 901);
    // Breaks up the five-colour pattern so that bands of rows differ from one another; byte 3, for
    // instance, is changed by 21 / 5 = 4.
    for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] ^= static_cast<uint8_t>(i * 7 / 5);
    std::vector<uint8_t> bytes = PamBytes(image);
    // The comment goes in at offset 3, right behind the line "P7" and its newline. The newline
    // inserted after it ends the comment, so that the real header fields are still read.
    const std::string comments(5000, '#');
    bytes.insert(bytes.begin() + 3, comments.begin(), comments.end());
    bytes.insert(bytes.begin() + 3 + 5000, '\n');
    WriteBytes(Path("in.pam"), bytes);
    // The encoder's threads: automatic, none, four.
    ToolRun run = Run({"encode", Path("in.pam"), Path("out.png"), "--threads", "1"});
    ASSERT_TOOL_OK(run);
    // The file made with one thread is kept aside, because the next run overwrites out.png. It is
    // put back below and decoded both ways, after the one made with four threads has been decoded.
    std::vector<uint8_t> alone = ReadBytes(Path("out.png"));
    run = Run({"encode", Path("in.pam"), Path("out.png"), "--threads", "4"});
    ASSERT_TOOL_OK(run);
    run = Run({"decode", Path("out.png"), Path("out.pam")});
    ASSERT_TOOL_OK(run);
    ExpectSameImage(ParsePamBytes(ReadBytes(Path("out.pam"))), ToRgbAlpha(image),
                    std::string(tupleType) + " 4 threads");
    WriteBytes(Path("out.png"), alone);
    for (const char* rows : {"", "--rows"}) {
      std::vector<std::string> args = {"decode", Path("out.png"), Path("out.pam")};
      if (*rows) args.push_back(rows);
      run = Run(args);
      ASSERT_TOOL_OK(run);
      ExpectSameImage(ParsePamBytes(ReadBytes(Path("out.pam"))), ToRgbAlpha(image),
                      std::string(tupleType) + " " + rows);
    }
    // One byte short of the pixels: refused before anything is written.
    bytes.pop_back();
    WriteBytes(Path("in.pam"), bytes);
    run = Run({"encode", Path("in.pam"), Path("short.png")});
    EXPECT_EQ(run.status, 1);
    // The message must name the number of bytes really there: for GRAYSCALE that is 1100 * 901 - 1
    // = 991099.
    EXPECT_NE(run.err.find("found " + std::to_string(image.pixels.size() - 1)), std::string::npos) << run.err;
    EXPECT_FALSE(FileExists(Path("short.png")));
  }
  // in.pam is still the shortened file, which alone would give status 1; the 2 shows that the
  // thread count is refused as a usage error.
  EXPECT_EQ(Run({"encode", Path("in.pam"), Path("out.png"), "--threads", "65"}).status, 2);
}

#if !defined(_WIN32)
// A PAM that comes down a pipe, which cannot be read at offsets, is read in
// order on one thread and comes back whole.
TEST_F(ToolCodecTest, EncodeReadsAPamFromAPipe) {
  const Pam image = MakeImage("RGB_ALPHA", 1100, 901);
  const std::vector<uint8_t> bytes = PamBytes(image);
  const std::string fifo = Path("in.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  signal(SIGPIPE, SIG_IGN);  // a tool that stops reading must not end the test
  // Run returns only after the tool has ended, and the image is far larger than a pipe's buffer,
  // so the writing has to happen on a second thread.
  std::thread feeder([&] {
    // Waits up to 30 s for the tool to open the pipe, so that a tool that
    // never does cannot hang the test.
    int fd = -1;
    for (int i = 0; i < 3000 && fd < 0; ++i) {
      // With O_NONBLOCK, opening a pipe for writing fails as long as nobody reads it, so the loop
      // can try 3000 times at 10 ms instead of blocking without limit.
      fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd < 0) usleep(10000);
    }
    if (fd < 0) return;
    // Back to blocking writes: otherwise a full pipe would make write fail, and the loop below
    // would stop in the middle of the image.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    for (size_t at = 0; at < bytes.size();) {
      // A write may take only part of the data, so the offset moves by what was accepted. With
      // SIGPIPE ignored, a vanished reader shows up as a failed write and ends the loop.
      const ssize_t wrote = write(fd, bytes.data() + at, bytes.size() - at);
      if (wrote <= 0) break;
      at += static_cast<size_t>(wrote);
    }
    // Closing the only writing end gives the tool its end of file.
    close(fd);
  });
  ToolRun run = Run({"encode", fifo, Path("out.png")});
  // Must come before the ASSERT: that may leave the test, and destroying a thread that was not
  // joined ends the process. The thread also refers to local variables.
  feeder.join();
  ASSERT_TOOL_OK(run);
  run = Run({"decode", Path("out.png"), Path("out.pam")});
  ASSERT_TOOL_OK(run);
  ExpectSameImage(ParsePamBytes(ReadBytes(Path("out.pam"))), ToRgbAlpha(image), "through a pipe");
}
#endif

// --gray acts while encoding and --swap-rb while decoding; alpha must come through both unchanged.
TEST_F(ToolCodecTest, GrayAndSwapRedBlue) {
  const Pam image = MakeImage("RGB_ALPHA");
  Pam grey = ToRgbAlpha(image);
  for (size_t i = 0; i < grey.pixels.size(); i += 4) {
    uint8_t* p = &grey.pixels[i];
    // The weights add up to 256, so white stays 255 and no sum overflows the byte. The division
    // truncates: pure red gives 77 * 255 / 256 = 76.
    p[0] = p[1] = p[2] = static_cast<uint8_t>((77 * p[0] + 151 * p[1] + 28 * p[2]) / 256);
  }
  ExpectSameImage(RoundTrip(image, {"--gray"}, {}), grey, "encode --gray");
  EXPECT_EQ(PngChunks(ReadBytes(Path("out.png")))[0].data[9], 4) << "grey and alpha";
  ExpectSameImage(RoundTrip(image, {}, {"--swap-rb"}), SwapRedBlue(ToRgbAlpha(image)), "decode --swap-rb");
}

TEST_F(ToolCodecTest, MetadataReachesTheChunks) {
  WriteBytes(Path("in.pam"), PamBytes(MakeImage("RGB")));
  ToolRun run = Run(
      {"encode", Path("in.pam"), Path("out.png"), "--gamma", "2.2", "--dpi", "72", "--srgb", "saturation"});
  ASSERT_TOOL_OK(run);
  std::vector<Chunk> chunks = PngChunks(ReadBytes(Path("out.png")));
  const Chunk* gamma = Find(chunks, "gAMA");
  ASSERT_NE(gamma, nullptr);
  // gAMA stores the file gamma times 100000, the inverse of the option's value: 100000 / 2.2 =
  // 45454.5, rounded to 45455.
  EXPECT_EQ(BigEndian32(gamma->data.data()), 45455u);
  const Chunk* physical = Find(chunks, "pHYs");
  ASSERT_NE(physical, nullptr);
  // Guards the reads at offsets 4 and 8 below.
  ASSERT_EQ(physical->data.size(), 9u);
  // pHYs counts pixels per metre: 72 / 0.0254 = 2834.6, rounded to 2835 on both axes.
  EXPECT_EQ(BigEndian32(&physical->data[0]), 2835u);
  EXPECT_EQ(BigEndian32(&physical->data[4]), 2835u);
  EXPECT_EQ(physical->data[8], 1) << "per metre";
  const Chunk* srgb = Find(chunks, "sRGB");
  ASSERT_NE(srgb, nullptr);
  // The intent given by name is stored as its number, which is 2 for saturation.
  EXPECT_EQ(srgb->data, std::vector<uint8_t>{2});

  // Decoding with gamma correction off gives the samples as written.
  run = Run({"decode", Path("out.png"), Path("out.pam"), "--gamma", "-1"});
  ASSERT_TOOL_OK(run);
  ExpectSameImage(ParsePamBytes(ReadBytes(Path("out.pam"))), ToRgbAlpha(MakeImage("RGB")),
                  "decode --gamma -1");
}

TEST_F(ToolCodecTest, InfoReportsHeaderAndColourMetadata) {
  WriteBytes(Path("in.pam"), PamBytes(MakeImage("RGB")));
  ASSERT_TOOL_OK(Run({"encode", Path("in.pam"), Path("a.png"), "--interlace", "--srgb", "1"}));
  // Compares the whole output, so a new, renamed or moved line must be entered here, and the line
  // count and indices further down adjusted with it.
  EXPECT_EQ(
      InfoLines(Path("a.png")),
      (std::vector<std::string>{"width: 13", "height: 5", "bit depth: 8", "colour type: 2 (RGB)",
                                "decoded colour type: 2 (RGB)", "interlace method: 1 (Adam7)", "passes: 7",
                                "sRGB intent: 1 (relative colorimetric)", "ICC profile: none", "frames: 1",
                                "cICP: none", "mDCV: none", "cLLI: none",
                                // libpng takes an sRGB chunk for a gamma of 1/2.2
                                "resolution: none", "file gamma: 0.45455", "background: none", "time: none",
                                "EXIF: none", "text chunks: 0"}));

  std::string profile = pngtest::SmallIccProfile();
  WriteBytes(Path("profile.icc"), std::vector<uint8_t>(profile.begin(), profile.end()));
  ASSERT_TOOL_OK(
      Run({"encode", Path("in.pam"), Path("b.png"), "--icc", "Test profile", Path("profile.icc")}));
  std::vector<std::string> lines = InfoLines(Path("b.png"));
  // The same 19 lines as in the list above; the check also protects the indexing that follows.
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_EQ(lines[5], "interlace method: 0 (none)");
  EXPECT_EQ(lines[6], "passes: 1");
  EXPECT_EQ(lines[7], "sRGB intent: none");
  EXPECT_EQ(lines[8], "ICC profile: \"Test profile\", 256 bytes");

  WriteBytes(Path("in.pam"), PamBytes(MakeImage("GRAYSCALE_ALPHA")));
  ASSERT_TOOL_OK(Run({"encode", Path("in.pam"), Path("c.png"), "--palette"}));
  lines = InfoLines(Path("c.png"));
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_EQ(lines[3], "colour type: 3 (palette)");
  // The palette holds translucent greys, and decoding expands it to full colour with alpha rather
  // than to grey with alpha.
  EXPECT_EQ(lines[4], "decoded colour type: 6 (RGBA)");
}

TEST_F(ToolCodecTest, PaletteThatCannotHoldTheImageExits1) {
  // 289 pixels are just enough to pass the 256 entries a palette can have, provided that all of
  // them differ, which the loop sees to.
  Pam many = MakeImage("RGB", 17, 17);  // 289 distinct colours
  for (size_t i = 0; i < many.pixels.size(); i += 3) {
    // Red and green together hold the pixel's number, low byte first: pixel 288 gets red 32 and
    // green 1. The blue left over from the pattern cannot make two pixels equal.
    many.pixels[i] = static_cast<uint8_t>(i / 3);
    many.pixels[i + 1] = static_cast<uint8_t>(i / 3 / 256);
  }
  WriteBytes(Path("in.pam"), PamBytes(many));
  ToolRun run = Run({"encode", Path("in.pam"), Path("out.png"), "--palette"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("more than 256 colours"), std::string::npos) << run.err;
  EXPECT_FALSE(FileExists(Path("out.png")));

  // Five colours would fit easily, so this refusal comes from the alpha alone: the pixel at (0, 0)
  // has alpha 7, while the same red at (5, 0) keeps 255.
  Pam mixed = MakeImage("RGB_ALPHA");
  mixed.pixels[3] = 7;  // the first red pixel is translucent, the others not
  WriteBytes(Path("in.pam"), PamBytes(mixed));
  run = Run({"encode", Path("in.pam"), Path("out.png"), "--palette"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("#FF0000 appears with different alphas"), std::string::npos) << run.err;
}

TEST_F(ToolCodecTest, GradientRowsAndInterlacedRowsAreTheSameImage) {
  ASSERT_TOOL_OK(Run({"gradient", Path("rows.png"), "--width", "40", "--height", "30"}));
  ASSERT_TOOL_OK(Run({"gradient", Path("adam7.png"), "--width", "40", "--height", "30", "--interlace"}));
  ASSERT_TOOL_OK(Run({"decode", Path("rows.png"), Path("rows.pam")}));
  // The interlaced file is read with --rows and the other as a whole picture, so the comparison
  // covers both ways of decoding too.
  ASSERT_TOOL_OK(Run({"decode", Path("adam7.png"), Path("adam7.pam"), "--rows"}));
  Pam rows = ParsePamBytes(ReadBytes(Path("rows.pam")));
  ExpectSameImage(ParsePamBytes(ReadBytes(Path("adam7.pam"))), rows, "interlaced gradient");
  // Makes sure that there are four bytes to read at either end.
  ASSERT_EQ(rows.pixels.size(), 40u * 30u * 4u);
  // Top left: no red, no green, full blue, opaque; bottom right: the reverse.
  EXPECT_EQ(std::vector<uint8_t>(rows.pixels.begin(), rows.pixels.begin() + 4),
            (std::vector<uint8_t>{0, 0, 255, 255}));
  EXPECT_EQ(std::vector<uint8_t>(rows.pixels.end() - 4, rows.pixels.end()),
            (std::vector<uint8_t>{255, 255, 0, 64}));
}

TEST_F(ToolCodecTest, DecodeFailuresCarryLibpngText) {
  // A PAM under a .png name: the content decides, not the extension.
  WriteBytes(Path("not.png"), PamBytes(MakeImage("RGB")));
  ToolRun run = Run({"decode", Path("not.png"), Path("out.pam")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("pngzux: ApplyOptions: Not a PNG file"), std::string::npos) << run.err;
  // Holds only because no earlier step here writes out.pam; the --allow-damaged run further down
  // does.
  EXPECT_FALSE(FileExists(Path("out.pam")));

  run = Run({"decode", Path("absent.png"), Path("out.pam")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot open"), std::string::npos) << run.err;

  // Level 0 stores the rows, so cutting the file in half cuts the image.
  ASSERT_TOOL_OK(Run({"gradient", Path("full.png"), "--width", "64", "--height", "64", "--level", "0"}));
  std::vector<uint8_t> png = ReadBytes(Path("full.png"));
  png.resize(png.size() / 2);
  WriteBytes(Path("half.png"), png);
  for (const char* rows : {"", "--rows"}) {
    std::vector<std::string> args = {"decode", Path("half.png"), Path("out.pam")};
    if (*rows) args.push_back(rows);
    run = Run(args);
    EXPECT_EQ(run.status, 1) << Describe(args);
    // The text names the step that failed, which shows that --rows really took the other path
    // through the reader.
    EXPECT_NE(run.err.find(*rows ? "pngzux: ReadRow: " : "pngzux: ReadPicture: "), std::string::npos)
        << run.err;
  }

  // The same half file now gives status 0, a warning and a full-size image.
  run = Run({"decode", Path("half.png"), Path("out.pam"), "--allow-damaged"});
  ASSERT_TOOL_OK(run);
  EXPECT_NE(run.err.find("warning: ReadPicture: the image is damaged"), std::string::npos) << run.err;
  ASSERT_TOOL_OK(Run({"decode", Path("full.png"), Path("full.pam")}));
  Pam damaged = ParsePamBytes(ReadBytes(Path("out.pam"))), full = ParsePamBytes(ReadBytes(Path("full.pam")));
  ASSERT_EQ(damaged.pixels.size(), full.pixels.size());
  // The upper rows decoded before the data ran out.
  const size_t tenRows = 10 * 64 * 4;
  // Ten rows are 2560 bytes, well above the cut, which falls near the middle of the 64 rows.
  // Nothing is asked of the rows below it.
  EXPECT_TRUE(std::equal(full.pixels.begin(), full.pixels.begin() + tenRows, damaged.pixels.begin()));
}

Chunk Named(const char* type, const std::vector<uint8_t>& data) {
  Chunk chunk;
  chunk.type = type;
  chunk.data = data;
  return chunk;
}

// The CgBI variant of a PNG: a CgBI chunk first, and the image data as one
// raw deflate stream without zlib's header and trailer.
std::vector<uint8_t> ToCgbi(const std::vector<uint8_t>& png) {
  // The zlib stream may be spread over several IDAT chunks, so they are joined before it is
  // unpacked.
  std::vector<Chunk> chunks = PngChunks(png), out;
  std::vector<uint8_t> compressed, raw(1 << 20);
  for (const Chunk& chunk : chunks)
    if (chunk.type == "IDAT") compressed.insert(compressed.end(), chunk.data.begin(), chunk.data.end());
  uLongf rawSize = static_cast<uLongf>(raw.size());
  // rawSize goes in as the room available and comes back as the size used, filter bytes included:
  // 5 * (1 + 13 * 3) = 200 for the RGB image. An image beyond the 1 MB buffer would fail here.
  EXPECT_EQ(uncompress(raw.data(), &rawSize, compressed.data(), static_cast<uLong>(compressed.size())), Z_OK);
  // Huffman coding only: no back-references, so the reader's small window suffices.
  z_stream stream = {};
  // The negative window size makes zlib leave out its header and trailer.
  EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_HUFFMAN_ONLY), Z_OK);
  // deflateBound gives room for the worst case, so the single call with Z_FINISH below can reach
  // the end of the stream.
  std::vector<uint8_t> deflated(deflateBound(&stream, rawSize));
  stream.next_in = raw.data();
  stream.avail_in = static_cast<uInt>(rawSize);
  stream.next_out = deflated.data();
  stream.avail_out = static_cast<uInt>(deflated.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  // The length must be taken from the stream before deflateEnd releases it.
  deflated.resize(stream.total_out);
  deflateEnd(&stream);

  out.push_back(Named("CgBI", {0x50, 0x00, 0x20, 0x06}));
  for (const Chunk& chunk : chunks) {
    // The first IDAT is replaced by the whole new stream. Clearing the buffer then marks it as
    // placed, so later IDAT chunks are dropped, and the other chunks keep their order.
    if (chunk.type == "IDAT") {
      if (!deflated.empty()) out.push_back(Named("IDAT", deflated));
      deflated.clear();
    } else {
      out.push_back(chunk);
    }
  }
  return PngFromChunks(out);
}

TEST_F(ToolCodecTest, UncgbiConvertsCgbiAndRefusesTheRest) {
  for (const char* tupleType : {"RGB", "RGB_ALPHA"}) {
    const Pam image = MakeImage(tupleType);
    WriteBytes(Path("in.pam"), PamBytes(image));
    ASSERT_TOOL_OK(Run({"encode", Path("in.pam"), Path("plain.png")}));
    WriteBytes(Path("cgbi.png"), ToCgbi(ReadBytes(Path("plain.png"))));
    ToolRun run = Run({"uncgbi", Path("cgbi.png"), Path("out.png")});
    ASSERT_TOOL_OK(run) << tupleType;
    std::vector<Chunk> chunks = PngChunks(ReadBytes(Path("out.png")));
    ASSERT_FALSE(chunks.empty()) << tupleType;
    EXPECT_EQ(chunks[0].type, "IHDR");
    // The conversion keeps the kind of image: RGBA stays colour type 6 and RGB stays 2.
    EXPECT_EQ(chunks[0].data[9], image.depth == 4 ? 6 : 2) << tupleType;
    EXPECT_EQ(Find(chunks, "CgBI"), nullptr);
    EXPECT_EQ(Find(chunks, "gAMA"), nullptr) << "saved with gamma -1";
    // ToCgbi repacks the samples without reordering them, so after the conversion the colours are
    // expected to be exchanged, not restored.
    ASSERT_TOOL_OK(Run({"decode", Path("out.png"), Path("out.pam")}));
    // CgBI data are blue, green, red: the reader exchanges red and blue.
    ExpectSameImage(ParsePamBytes(ReadBytes(Path("out.pam"))), SwapRedBlue(ToRgbAlpha(image)), tupleType);
  }

  struct Refused {
    const char* what;
    std::vector<uint8_t> data;
    const char* message;
  };
  // plain.png is the one left by the last pass of the loop, the RGBA image.
  std::vector<Chunk> broken = PngChunks(ToCgbi(ReadBytes(Path("plain.png"))));
  // The first three bits of 0xFF announce a final block of type 3, which deflate reserves, so
  // inflating fails at once. The chunk keeps its length and the file its structure.
  for (Chunk& chunk : broken)
    if (chunk.type == "IDAT") chunk.data.assign(chunk.data.size(), 0xFF);  // no valid deflate block
  const Refused cases[] = {
      {"a standard PNG", ReadBytes(Path("plain.png")), "is not CgBI data"},
      {"not a PNG", PamBytes(MakeImage("RGB")), "is not PNG data"},
      {"an empty file", {}, "is not PNG data"},
      {"broken raw data", PngFromChunks(broken), "could not be converted"},
  };
  // Each input fails with 1 and its own message, which tells a file that is not recognised from
  // one that fails during conversion. No case may leave an output file behind.
  for (const Refused& c : cases) {
    WriteBytes(Path("bad.png"), c.data);
    ToolRun run = Run({"uncgbi", Path("bad.png"), Path("bad-out.png")});
    EXPECT_EQ(run.status, 1) << c.what << "\n" << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
    EXPECT_FALSE(FileExists(Path("bad-out.png"))) << c.what;
  }
}

}  // namespace
