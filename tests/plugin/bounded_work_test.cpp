// Inputs that claim far more than they hold cost about what they weigh: a
// chunk length of 2 GiB in a 41-byte file, image data that run on after a
// 1 x 1 image, CgBI deflate bombs. Each runs through the one-call loaders
// and a reader (string and file), with peak memory and processor time
// bounded loosely.
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "cpu_time.h"
#include "file_util.h"
#include "hostile_inputs.h"
#include "peak_memory.h"
#include "plugin_test.h"
#include "png_chunks.h"
#include "png_encode.h"
#include "pngzux/declarations.h"
#include "temp_folder.h"

namespace {

constexpr uint64_t kMaxGrowth = 256ull << 20;
// Processor time, not time on the clock: a busy machine must not fail it.
constexpr double kMaxCpuSeconds = 2.0;

const char* const kUnusedChunks[] = {"tEXt", "zTXt", "iTXt", "pCAL", "sCAL", "sPLT", "eXIf", "hIST", "prVt"};

class BoundedWorkTest : public PluginTest {
 protected:
  // Runs work once and checks its peak memory and processor time.
  void Bounded(const std::string& what, const std::function<void()>& work) {
    pngtest::PeakMemory memory;
    bool measured = memory.Start();
    const double start = pngtest::ProcessCpuSeconds();
    work();
    EXPECT_LT(pngtest::ProcessCpuSeconds() - start, kMaxCpuSeconds) << what;
    if (measured) {
      EXPECT_LT(memory.Growth(), kMaxGrowth) << what << ": " << (memory.Growth() >> 20) << " MiB";
    }
  }

  bool HasGlobal(const char* declaration) { return host().FindGlobal(declaration) != nullptr; }

  // Both one-call loaders: neither gives an image.
  void LoadFails(const std::string& what, const std::string& png) {
    Bounded(what + " PNGStringToPNGPictureZUX", [&] {
      REALstring data = host().NewString(png, kEncodingNone);
      REALobject result =
          host().CallGlobal<REALobject>(pngzux::global::kStringToPNGPicture, data, 0.0f, false);
      host().Release(data);
      EXPECT_EQ(result, nullptr) << what;
      if (result) host().Release(result);
    });
    if (!HasGlobal(pngzux::global::kStringToPicture)) return;
    Bounded(what + " PNGStringToPictureZUX", [&] {
      REALstring data = host().NewString(png, kEncodingNone);
      REALpicture result =
          host().CallGlobal<REALpicture>(pngzux::global::kStringToPicture, data, 0.0f, false);
      host().Release(data);
      EXPECT_EQ(result, nullptr) << what;
      if (result) host().Release(result);
    });
  }

  // A reader over the data as a string, then as a file: the header and the
  // picture; the texts of its Error events.
  std::vector<std::string> ReadErrors(const std::string& what, const std::string& png, bool fromFile) {
    std::vector<std::string> errors;
    std::string path;
    if (fromFile) {
      char pattern[] = "/tmp/pngzux-bounded-XXXXXX";
      int fd = mkstemp(pattern);
      if (fd >= 0) close(fd);
      path = pattern;
      EXPECT_TRUE(pngtest::WriteFile(path, png));
    }
    Bounded(what + (fromFile ? " from a file" : " from a string"), [&] {
      REALobject reader = host().NewObject(pngzux::reader::kClass);
      bool opened;
      if (fromFile) {
        REALfolderItem file = host().NewFolderItem(path);
        opened = host().Call<bool>(reader, pngzux::reader::kOpenFile, file);
        host().Release(file);
      } else {
        REALstring data = host().NewString(png, kEncodingNone);
        opened = host().Call<bool>(reader, pngzux::reader::kOpenData, data);
        host().Release(data);
      }
      EXPECT_TRUE(opened) << what;
      bool read = host().Call<bool>(reader, pngzux::reader::kApplyOptions, 0.0, -1.0) &&
                  host().Call<bool>(reader, pngzux::reader::kReadPicture);
      EXPECT_FALSE(read) << what;
      for (const standin::EventRecord& event : host().Events(reader))
        if (event.event == "Error") errors.push_back(event.message);
      host().Release(reader);
    });
    if (fromFile) unlink(path.c_str());
    return errors;
  }
};

TEST_F(BoundedWorkTest, ChunkClaimingTwoGiBCostsWhatTheFileWeighs) {
  for (const char* type : kUnusedChunks) {
    std::string png = hostile::HugeChunkPng(type);
    ASSERT_EQ(png.size(), 41u);
    LoadFails(type, png);
    for (bool fromFile : {false, true}) EXPECT_FALSE(ReadErrors(type, png, fromFile).empty()) << type;
  }
}

// The ICC profile is read, so its chunk is kept: libpng's limit on one
// chunk bounds it.
TEST_F(BoundedWorkTest, IccProfileClaimingTwoGiBIsBoundedToo) {
  std::string png = hostile::HugeChunkPng("iCCP");
  LoadFails("iCCP", png);
  for (bool fromFile : {false, true}) ReadErrors("iCCP", png, fromFile);
}

// libpng's extra inflating after the last row stops after a bounded amount:
// the image is refused with libpng's text for the case.
TEST_F(BoundedWorkTest, ImageDataFarBeyondTheImageAreRefusedSoon) {
  for (bool interlaced : {false, true}) {
    const std::string what =
        interlaced ? "10 MB after an interlaced 1 x 1 image" : "10 MB after a 1 x 1 image";
    std::string png = hostile::ExtraImageDataPng(10 << 20, interlaced);
    ASSERT_GT(png.size(), 10u << 20);
    LoadFails(what, png);
    for (bool fromFile : {false, true}) {
      std::vector<std::string> errors = ReadErrors(what, png, fromFile);
      EXPECT_EQ(errors, std::vector<std::string>{"Too much image data"}) << what;
    }
  }
}

// What valid files carry after their rows (the Adler-32, an empty IDAT, a
// few stray bytes) stays far below the bound and decodes as before.
TEST_F(BoundedWorkTest, SmallRestAfterTheRowsStillDecodes) {
  pngtest::EncodeOptions o;
  o.width = 3;
  o.height = 2;
  o.colorType = 0;
  std::string png = pngtest::EncodePNG(o, {{1, 2, 3}, {4, 5, 6}});
  std::vector<pngtest::Chunk> chunks = pngtest::Chunks(png);
  ASSERT_GE(chunks.size(), 3u);
  // An empty IDAT and one of stray bytes right after the image data.
  size_t end = chunks.back().offset;
  std::string extra = pngtest::MakeChunk("IDAT", "") + pngtest::MakeChunk("IDAT", std::string(1000, '\x5a'));
  std::string padded = png.substr(0, end) + extra + png.substr(end);
  for (const std::string& data : {png, padded}) {
    REALstring string = host().NewString(data, kEncodingNone);
    REALobject result =
        host().CallGlobal<REALobject>(pngzux::global::kStringToPNGPicture, string, 0.0f, false);
    host().Release(string);
    EXPECT_NE(result, nullptr);
    if (result) host().Release(result);
  }
}

// An 8 MB raw deflate bomb: a header no data of that size can fill is
// refused before inflating; an honest header stops the inflating at the
// image's own size.
TEST_F(BoundedWorkTest, CgbiBombsFailFast) {
  struct Case {
    const char* what;
    unsigned width, height;
    int depth;
  } cases[] = {{"65535 x 65535 at 16 bits", 65535, 65535, 16}, {"1024 x 1024 at 8 bits", 1024, 1024, 8}};
  for (const Case& c : cases) {
    std::string bomb = hostile::CgbiBomb(8 << 20, c.width, c.height, c.depth);
    ASSERT_GT(bomb.size(), 8u << 20);
    Bounded(c.what, [&] {
      REALobject reader = host().NewObject(pngzux::reader::kClass);
      REALstring data = host().NewString(bomb, kEncodingNone);
      EXPECT_FALSE(host().Call<bool>(reader, pngzux::reader::kOpenSpecialData, data)) << c.what;
      host().Release(data);
      host().Release(reader);
    });
  }
}

}  // namespace

// Compressed texts that each inflate to almost libpng's limit for one chunk
// (100 of them in 780 KB once cost 800 MiB): past MaxMetadataBytes the rest
// are dropped with one Warning, before or after the image data, so the file
// costs the budget. The one-call loaders never read texts.
class TextBudgetTest : public BoundedWorkTest {
 protected:
  void ReadsWithinTheBudget(const std::string& what, const std::string& png, bool fromFile) {
    // A folder of its own: another test run may read its own bomb meanwhile.
    std::string folder, path;
    if (fromFile) {
      folder = pngtest::MakeTempFolder("pngzux-text-bomb");
      ASSERT_FALSE(folder.empty());
      path = folder + "/bomb.png";
      ASSERT_TRUE(pngtest::WriteFile(path, png));
    }
    PeakWithin(what, kMaxGrowth, [&] {
      REALobject reader = host().NewObject(pngzux::reader::kClass);
      REALfolderItem file = fromFile ? host().NewFolderItem(path) : nullptr;
      REALstring data = fromFile ? nullptr : host().NewString(png, kEncodingNone);
      EXPECT_TRUE(host().Call<bool>(reader, pngzux::reader::kOpen, file, data)) << what;
      EXPECT_TRUE(host().Call<bool>(reader, pngzux::reader::kApplyOptions, 0.0, -1.0)) << what;
      EXPECT_TRUE(host().Call<bool>(reader, pngzux::reader::kReadPicture)) << what;
      // 64 MiB hold at most eight texts of almost 8 MB.
      RBInteger texts = host().Call<RBInteger>(reader, pngzux::reader::kTextCount);
      EXPECT_GE(texts, 2) << what;
      EXPECT_LE(texts, 8) << what;
      std::vector<std::string> budget, errors;
      for (const standin::EventRecord& event : host().Events(reader)) {
        if (event.event == "Error") errors.push_back(event.message);
        if (event.message.find("MaxMetadataBytes") != std::string::npos)
          budget.push_back(event.event + " " + event.message);
      }
      EXPECT_TRUE(errors.empty()) << what << ": " << errors[0];
      EXPECT_EQ(budget.size(), 1u) << what;
      if (file) host().Release(file);
      if (data) host().Release(data);
      host().Release(reader);
    });
    if (fromFile) {
      EXPECT_TRUE(pngtest::RemoveTree(folder));
    }
  }

  void PeakWithin(const std::string& what, uint64_t bound, const std::function<void()>& work) {
    pngtest::PeakMemory memory;
    bool measured = memory.Start();
    work();
    if (measured) {
      EXPECT_LT(memory.Growth(), bound) << what << ": " << (memory.Growth() >> 20) << " MiB";
    }
  }
};

TEST_F(TextBudgetTest, TextBombsCostTheBudget) {
  struct Case {
    const char* what;
    const char* type;
    bool afterImage;
    char fill;
  } cases[] = {{"100 zTXt", "zTXt", false, 'A'},
               {"100 iTXt", "iTXt", false, 'A'},
               {"100 zTXt after the image", "zTXt", true, 'A'},
               {"100 zTXt of zero bytes", "zTXt", false, '\0'}};
  for (const Case& c : cases) {
    std::string png = hostile::TextBombPng(100, c.type, c.afterImage, 7999000, c.fill);
    ASSERT_LT(png.size(), 1u << 20);
    for (bool fromFile : {false, true})
      ReadsWithinTheBudget(std::string(c.what) + (fromFile ? " from a file" : ""), png, fromFile);
    PeakWithin(std::string(c.what) + " PNGStringToPNGPictureZUX", 64u << 20, [&] {
      REALstring data = host().NewString(png, kEncodingNone);
      REALobject result =
          host().CallGlobal<REALobject>(pngzux::global::kStringToPNGPicture, data, 0.0f, false);
      host().Release(data);
      EXPECT_NE(result, nullptr) << c.what;
      if (result) host().Release(result);
    });
  }
}

// A header that claims far more pixels than its image data can hold: no
// picture is made (a 142-byte file once cost 488 MiB, 977 MiB with
// AllowDamaged); with AllowDamaged the pictures hold only the rows the data
// can fill, and an interlaced image, which needs them all, is refused.
using BoundedWorkEvents = BothAttachments<BoundedWorkTest>;

TEST_P(BoundedWorkEvents, ImagesTheirDataCannotFillMakeNoPictures) {
  struct Case {
    const char* what;
    uint32_t width, height;
    int depth, colorType;
    bool interlaced;
  } cases[] = {
      {"8000 x 8000 RGBA", 8000, 8000, 8, 6, false},
      {"8000 x 8000 RGBA, 16-bit", 8000, 8000, 16, 6, false},
      {"8000 x 8000 RGBA, interlaced", 8000, 8000, 8, 6, true},
      {"30000 x 30000 grey, 1-bit", 30000, 30000, 1, 0, false},
  };
  for (const Case& c : cases) {
    std::string png = hostile::ShortImagePng(c.width, c.height, 2, c.depth, c.colorType, c.interlaced);
    ASSERT_LT(png.size(), 400u) << c.what;
    LoadFails(c.what, png);
    for (bool allowDamaged : {false, true}) {
      for (bool fromFile : {false, true}) {
        const std::string what =
            std::string(c.what) + (allowDamaged ? ", AllowDamaged" : "") + (fromFile ? " from a file" : "");
        std::string folder, path;
        if (fromFile) {
          folder = pngtest::MakeTempFolder("pngzux-short-image");
          ASSERT_FALSE(folder.empty());
          path = folder + "/short.png";
          ASSERT_TRUE(pngtest::WriteFile(path, png));
        }
        pngtest::PeakMemory memory;
        bool measured = memory.Start();
        REALobject reader = host().NewObject(pngzux::reader::kClass);
        host().Set(reader, pngzux::reader::kAllowDamaged, allowDamaged);
        REALfolderItem file = fromFile ? host().NewFolderItem(path) : nullptr;
        REALstring data = fromFile ? nullptr : host().NewString(png, kEncodingNone);
        EXPECT_TRUE(host().Call<bool>(reader, pngzux::reader::kOpen, file, data)) << what;
        EXPECT_TRUE(host().Call<bool>(reader, pngzux::reader::kApplyOptions, 0.0, -1.0)) << what;
        const bool kept = allowDamaged && !c.interlaced;
        EXPECT_EQ(host().Call<bool>(reader, pngzux::reader::kReadPicture), kept) << what;
        REALpicture pict = host().Get(reader, pngzux::reader::kPict);
        if (kept) {
          ASSERT_NE(pict, nullptr) << what;
          EXPECT_EQ(host().Width(pict), int(c.width)) << what;
          EXPECT_LT(uint64_t(host().Height(pict)) * c.width, 64u << 20) << what;
          REALpicture combined = host().Call<REALpicture>(reader, pngzux::reader::kCombine);
          if (combined) {
            EXPECT_EQ(host().Height(combined), host().Height(pict)) << what;
            host().Release(combined);
          }
        } else {
          EXPECT_EQ(pict, nullptr) << what;
          std::vector<std::string> errors;
          for (const standin::EventRecord& event : host().Events(reader))
            if (event.event == "Error") errors.push_back(event.message);
          EXPECT_EQ(errors, std::vector<std::string>{"Not enough image data for the image size"}) << what;
        }
        if (file) host().Release(file);
        if (data) host().Release(data);
        host().Release(reader);
        if (measured) {
          EXPECT_LT(memory.Growth(), 64u << 20) << what << ": " << (memory.Growth() >> 20) << " MiB";
        }
        if (fromFile) {
          EXPECT_TRUE(pngtest::RemoveTree(folder));
        }
      }
    }
  }
}

INSTANTIATE_BOTH_ATTACHMENTS(BoundedWorkEvents);
