// pngzux demo: every kind of PNG written through the plugin, read back and
// checked by the tool itself (it exits 1 when a check fails or the host saw
// a leak); here the files must exist, be PNG data of the kind announced.
#include <string>
#include <vector>

#include "tool_support.h"

namespace {

struct DemoFile {
  const char* name;
  uint8_t colorType;
  uint8_t interlace;
};

const DemoFile kFiles[] = {
    {"rgba-mask.png", 6, 0},     {"interlaced.png", 2, 1},  {"grey.png", 0, 0},
    {"palette-alpha.png", 3, 0}, {"srgb-300dpi.png", 2, 0}, {"icc-profile.png", 2, 0},
    {"text-time.png", 6, 0},     {"cgbi-apple.png", 6, 0},  {"cgbi-converted.png", 6, 0},
};

TEST_F(ToolTest, DemoWritesEveryFileAndChecksIt) {
  ToolRun run = Run({"demo", Path("")});
  ASSERT_TOOL_OK(run);
  EXPECT_EQ(run.out.find("FAILED"), std::string::npos) << run.out;
  for (const DemoFile& file : kFiles) {
    SCOPED_TRACE(file.name);
    EXPECT_NE(run.out.find(std::string(file.name) + " "), std::string::npos) << run.out;
    std::vector<Chunk> chunks = PngChunks(ReadBytes(Path(file.name)));
    const Chunk* ihdr = nullptr;
    for (const Chunk& chunk : chunks)
      if (chunk.type == "IHDR") ihdr = &chunk;
    ASSERT_NE(ihdr, nullptr) << "no PNG header";
    ASSERT_EQ(ihdr->data.size(), 13u);
    EXPECT_EQ(ihdr->data[9], file.colorType);
    EXPECT_EQ(ihdr->data[12], file.interlace);
  }
  // Apple's layout opens with the CgBI chunk; the converted file has none.
  EXPECT_EQ(PngChunks(ReadBytes(Path("cgbi-apple.png"))).at(0).type, "CgBI");
  for (const Chunk& chunk : PngChunks(ReadBytes(Path("cgbi-converted.png")))) EXPECT_NE(chunk.type, "CgBI");
}

TEST_F(ToolTest, DemoIntoAFolderThatCannotBeMadeExits1) {
  WriteText(Path("plain-file"), "not a folder");
  ToolRun run = Run({"demo", Path("plain-file/out")});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("plain-file"), std::string::npos) << run.err;
}

}  // namespace
