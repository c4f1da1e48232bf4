// pngzux as a user meets it: bad usage, the gradient through the writer, and
// PAM input that is not what it claims to be. The tool checks at its end that
// the host saw no leaked or doubly released reference (else it exits 1).
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tool_support.h"

namespace {

// Each test runs the pngzux tool through the fixture and judges it by exit status, captured text
// and the files left in the test's directory. Status 2 stands for a refused command line and comes
// with the usage text, status 1 for work that failed and comes with a message, and 0 for success.
// Where a PNG is written, its bytes are split into chunks, and pngcheck gives a second opinion if
// it is installed. The inputs sit in tables, so each failure text carries the options or the name
// of its case.
TEST_F(ToolTest, BadUsageExits2WithUsage) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"--host", "tablet", "version"},
      {"--host-version", "new", "version"},
      {"--bogus", "version"},
      {"version", "extra"},
      {"gradient"},
      {"gradient", "OUT.png", "--width"},
      {"gradient", "OUT.png", "--width", "0"},
      {"gradient", "OUT.png", "--height", "12x"},
      {"gradient", "OUT.png", "--level", "10"},
      {"gradient", "OUT.png", "--bogus"},
      {"gradient", "OUT.png", "second.png"},
      {"encode", "IN.pam"},
      {"encode", "IN.pam", "OUT.png", "--palette", "--dpi", "72"},
      {"encode", "IN.pam", "OUT.png", "--srgb", "vivid"},
      {"encode", "IN.pam", "OUT.png", "--icc", "name"},
      {"info"},
      {"decode", "IN.png", "OUT.pam", "--rows", "--swap-rb"},
      {"decode", "IN.png", "OUT.pam", "--gamma", "bright"},
      {"uncgbi", "IN.png"},
  };
  for (const std::vector<std::string>& args : cases) {
    std::string line;
    for (const std::string& arg : args) line += " " + arg;
    std::vector<std::string> inDir;
    // Only the exact word OUT.png becomes a path in the test's directory. The input names stay
    // bare: an encode that got as far as opening a missing file would exit 1, as the last test
    // shows, so status 2 means the command line itself was refused.
    for (const std::string& arg : args) inDir.push_back(arg == "OUT.png" ? Path("OUT.png") : arg);
    ToolRun run = Run(inDir);
    EXPECT_EQ(run.status, 2) << "pngzux" << line << "\n" << run.err;
    EXPECT_NE(run.err.find("usage: pngzux"), std::string::npos) << "pngzux" << line << "\n" << run.err;
    EXPECT_FALSE(FileExists(Path("OUT.png"))) << "pngzux" << line;
  }
}

// Both libraries are the pinned builds the plugin is linked with, libpng with
// the APNG patch.
TEST_F(ToolTest, VersionNamesHostLibpngAndZlib) {
  ToolRun run = Run({"--host", "console", "--host-version", "2013.04", "version"});
  ASSERT_TOOL_OK(run);
  // rfind from position 0 can match only at the very start, so this asks for a prefix.
  EXPECT_EQ(run.out.rfind("PNGZUX " PNGZUX_VERSION "\n", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("host: console, version 2013.04\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("class-definition version: 13\n"), std::string::npos) << run.out;
  // The version strings here and for zlib come from the headers this test is compiled with, so a
  // tool linked with another release fails.
  EXPECT_NE(run.out.find("libpng: libpng version " PNG_LIBPNG_VER_STRING), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nAPNG: read and write (acTL, fcTL, fdAT)\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("zlib: " ZLIB_VERSION "\n"), std::string::npos) << run.out;
}

// The options stand in the order a user might type them; the loop below sorts them to either side
// of the command.
struct GradientCase {
  std::vector<std::string> options;
  uint8_t interlace;  // expected interlace method
};

TEST_F(ToolTest, GradientWritesAPngThatPngcheckAccepts) {
  const GradientCase cases[] = {
      {{}, 0},
      {{"--interlace"}, 1},
      {{"--filter", "4", "--level", "9"}, 0},
      {{"--interlace", "--filter", "248", "--level", "0"}, 1},
      {{"--host", "console"}, 0},
      // Older hosts take the older declaration layout.
      {{"--host-version", "2011.0"}, 0},
      {{"--host-version", "2011.0", "--interlace"}, 1},
  };
  for (const GradientCase& c : cases) {
    std::string line;
    std::vector<std::string> args, global;
    // A host option takes its value along and moves i one further, so it must be followed by a
    // value or options[i + 1] reads past the end. From --host-version 2011.0 --interlace, the
    // first two words go to global and the last to args.
    for (size_t i = 0; i < c.options.size(); ++i) {
      line += " " + c.options[i];
      // Host options come before the command.
      if (c.options[i] == "--host" || c.options[i] == "--host-version")
        global.insert(global.end(), {c.options[i], c.options[i + 1]}), line += " " + c.options[++i];
      else
        args.push_back(c.options[i]);
    }
    std::string out = Path("gradient.png");
    std::vector<std::string> command = global;
    // The case above becomes: --host-version 2011.0 gradient, the path, --width 19 --height 7
    // --interlace. Neither side is a multiple of 8, so the interlaced cases have partial passes;
    // the first one holds 3 by 1 pixels.
    command.insert(command.end(), {"gradient", out, "--width", "19", "--height", "7"});
    command.insert(command.end(), args.begin(), args.end());
    ToolRun run = Run(command);
    ASSERT_TOOL_OK(run) << "options:" << line;

    std::vector<Chunk> chunks = PngChunks(ReadBytes(out));
    // PngChunks gives no chunks for a file without the PNG signature, so this must stop the test
    // before chunks[0] and back() are used.
    ASSERT_FALSE(chunks.empty()) << "no PNG written, options:" << line;
    ASSERT_EQ(chunks[0].type, "IHDR");
    // An IHDR has 13 bytes: width at 0, height at 4, bit depth at 8, colour type at 9 and the
    // interlace method at 12. The size is checked first because the lines below index into it.
    ASSERT_EQ(chunks[0].data.size(), 13u);
    EXPECT_EQ(BigEndian32(&chunks[0].data[0]), 19u) << line;
    EXPECT_EQ(BigEndian32(&chunks[0].data[4]), 7u) << line;
    EXPECT_EQ(chunks[0].data[8], 8) << "bit depth" << line;
    EXPECT_EQ(chunks[0].data[9], 6) << "colour type" << line;
    EXPECT_EQ(chunks[0].data[12], c.interlace) << "interlace" << line;
    EXPECT_EQ(chunks.back().type, "IEND") << line;

    ToolRun check;
    if (!RunProgram({"pngcheck", out}, check)) {
      std::printf("pngcheck is not installed; only the chunks were checked\n");
      continue;
    }
    EXPECT_EQ(check.status, 0) << "pngcheck:\n" << check.out << check.err << "options:" << line;
  }
}

TEST_F(ToolTest, GradientThatLibpngRefusesExits1WithLibpngText) {
  // Filter 5 is no PNG filter type; libpng's error reaches the Error event.
  for (const char* version : {"2019.1", "2011.0"}) {
    ToolRun run = Run({"--host-version", version, "gradient", Path("bad.png"), "--filter", "5"});
    EXPECT_EQ(run.status, 1) << version << "\n" << run.err;
    // The message names the step that failed, which pins the refusal to SetHeader and not to a
    // later call.
    EXPECT_NE(run.err.find("pngzux: SetHeader: "), std::string::npos) << version << "\n" << run.err;
    EXPECT_NE(run.err.find("filter"), std::string::npos) << version << "\n" << run.err;
    EXPECT_EQ(run.err.find("host:"), std::string::npos) << version << "\n" << run.err;
    EXPECT_FALSE(FileExists(Path("bad.png"))) << "the broken output is removed";
  }
}

struct MalformedPam {
  const char* what;
  std::string content;
  const char* message;
};

// Pixel bytes start right after the line feed of ENDHDR, so callers append them directly to the
// result.
std::string Header(const std::string& lines) { return "P7\n" + lines + "ENDHDR\n"; }

TEST_F(ToolTest, MalformedPamExits1SayingWhatIsWrong) {
  // These lines call for 2 x 2 x 3 = 12 pixel bytes; the truncated case below supplies 11.
  const std::string good = "WIDTH 2\nHEIGHT 2\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\n";
  // Where pixels are given, their size mostly fits the header, so that just one thing is wrong:
  // MAXVAL 65535 needs two bytes a sample and gets 2 x 2 x 3 x 2 = 24, and DEPTH 4 gets 16.
  const MalformedPam cases[] = {
      {"empty file", "", "too short"},
      {"a PPM", "P6\n2 2\n255\n" + std::string(12, '\0'), "does not begin with P7"},
      {"no ENDHDR", "P7\n" + good + std::string(12, '\0'), "no ENDHDR"},
      {"header cut short", "P7\nWIDTH 2\nHEI", "no ENDHDR"},
      {"MAXVAL 65535",
       Header("WIDTH 2\nHEIGHT 2\nDEPTH 3\nMAXVAL 65535\nTUPLTYPE RGB\n") + std::string(24, '\0'),
       "MAXVAL 65535"},
      {"unknown TUPLTYPE",
       Header("WIDTH 2\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\n") + std::string(16, '\0'),
       "TUPLTYPE CMYK"},
      {"DEPTH against TUPLTYPE",
       Header("WIDTH 2\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB\n") + std::string(16, '\0'),
       "does not match TUPLTYPE RGB"},
      {"no HEIGHT", Header("WIDTH 2\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\n") + std::string(12, '\0'),
       "no HEIGHT"},
      {"WIDTH 0", Header("WIDTH 0\nHEIGHT 2\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\n"), "outside"},
      {"huge WIDTH", Header("WIDTH 99999999999999999999\nHEIGHT 2\nDEPTH 3\nMAXVAL 255\n"), "not a number"},
      {"negative HEIGHT", Header("WIDTH 2\nHEIGHT -2\nDEPTH 3\nMAXVAL 255\n"), "not a number"},
      {"WIDTH twice", Header("WIDTH 2\nWIDTH 3\nHEIGHT 2\nDEPTH 3\nMAXVAL 255\n"), "given twice"},
      {"unknown header line", Header("WIDTH 2\nHEIGHT 2\nDEPTH 3\nMAXVAL 255\nCOLOURS 3\n"), "unknown line"},
      {"truncated pixels", Header(good) + std::string(11, '\x7f'), "expected 12 bytes, found 11"},
      {"pixels missing", Header(good), "expected 12 bytes, found 0"},
      // 10^6 x 10^6 pixels: the size is refused before anything is allocated.
      {"too large", Header("WIDTH 1000000\nHEIGHT 1000000\nDEPTH 4\nMAXVAL 255\n"), "too large"},
  };
  for (const MalformedPam& c : cases) {
    // Every case reuses the same two paths and nothing removes out.png in between, so an output
    // left by one case fails the check.
    WriteText(Path("in.pam"), c.content);
    ToolRun run = Run({"encode", Path("in.pam"), Path("out.png")});
    EXPECT_EQ(run.status, 1) << c.what << "\n" << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
    EXPECT_NE(run.err.find(Path("in.pam")), std::string::npos) << c.what << ": " << run.err;
    EXPECT_FALSE(FileExists(Path("out.png"))) << c.what;
  }
  // The command line is right here and the work fails, hence status 1 and not 2.
  ToolRun missing = Run({"encode", Path("absent.pam"), Path("out.png")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cannot open"), std::string::npos) << missing.err;
}

}  // namespace
