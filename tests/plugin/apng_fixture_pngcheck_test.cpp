// The valid APNG fixtures pass pngcheck. pngcheck 3.0.3 knows no APNG
// chunks: it checks the PNG around them (signature, chunk names and CRCs,
// the IDAT stream); the animation itself is checked against libpng's APNG
// reading in the unit tests. No plugin call: nothing to leak.
#include <gtest/gtest.h>

#include <cstdio>

#include "apng_fixture.h"
#include "tool_support.h"

TEST_F(ToolTest, ApngFixturesPassPngcheck) {
  for (const pngtest::ApngFixture& fixture : pngtest::ApngFixtures()) {
    if (fixture.fault) continue;
    const std::string path = Path(std::string(fixture.name) + ".png");
    WriteBytes(path, std::vector<uint8_t>(fixture.bytes.begin(), fixture.bytes.end()));
    ToolRun check;
    if (!RunProgram({"pngcheck", path}, check)) {
      std::printf("pngcheck is not installed; the fixtures were not checked by it\n");
      return;
    }
    EXPECT_EQ(check.status, 0) << fixture.name << ":\n" << check.out << check.err;
    EXPECT_EQ(check.out.rfind("OK: ", 0), 0u) << fixture.name << ":\n" << check.out;
  }
}
