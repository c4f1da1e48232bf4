// Every host allocation of a whole save and a whole load refused in turn:
// the n-th "newPicture", "newMemoryBlock", "REALBuildString" or
// "PluginNewInstance" answers nil, for n = 1, 2, ... until the operation no
// longer reaches an n-th one. Each refused run must report failure, and
// none may crash, leak a reference or release one twice. (Saving to a file
// asks the host for nothing; its sweep is the one clean run.)
#include <dirent.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "cgbi_fixture.h"
#include "file_util.h"
#include "plugin_test.h"
#include "png_decode.h"
#include "png_encode.h"
#include "pngzux/declarations.h"
#include "temp_folder.h"

namespace {

// Bound by reference rather than copied, so each short name keeps the exact type of its
// declaration, which the host's templated calls take as an argument.
constexpr auto& kToPNGPicture = pngzux::global::kStringToPNGPicture;
constexpr auto& kToPicture = pngzux::global::kStringToPicture;
constexpr auto& kToPNGString = pngzux::global::kPictureToString3;
constexpr auto& kSaveAsPNG = pngzux::folderitem::kSaveAsPNG4;
constexpr auto& kSaveAs8Bit = pngzux::folderitem::kSave8BitAlpha5;
constexpr auto& kOpenAsPNG = pngzux::folderitem::kOpenAsPNG;
constexpr auto& kApplyOptions = pngzux::reader::kApplyOptions;

// A small RGBA image with every kind of alpha.
std::string SmallRGBA() {
  pngtest::EncodeOptions o;
  o.width = 5;
  o.height = 4;
  o.colorType = 6;
  std::vector<std::vector<uint8_t>> rows;
  // Each product fits a byte at this size, so the casts lose nothing: red reaches 4 * 50 = 200,
  // green 3 * 60 = 180 and alpha 4 * 63 = 252. A wider or taller image would wrap.
  for (uint32_t y = 0; y < o.height; ++y) {
    std::vector<uint8_t> row;
    for (uint32_t x = 0; x < o.width; ++x)
      row.insert(row.end(), {uint8_t(x * 50), uint8_t(y * 60), 90, uint8_t(x * 63)});
    rows.push_back(row);
  }
  return pngtest::EncodePNG(o, rows);
}

// Runs each test once per kind of host. The kinds do not offer the same calls, so a test looks up
// a call that may be absent and then skips, returns early or takes another route.
class FaultSweep : public PluginTest, public ::testing::WithParamInterface<standin::HostKind> {
 protected:
  standin::HostOptions HostOptions() override {
    standin::HostOptions options;
    options.kind = GetParam();
    return options;
  }

  // `run` makes what it needs, calls the plugin, releases everything and
  // says whether the plugin reported success.
  void Sweep(const std::function<bool()>& run) {
    // An operation with 5 allocations takes 6 rounds: n = 1 to 5 must each fail, then n = 6 finds
    // only 5 reached and must succeed. The host is checked after every round, so `run` has to
    // create its objects afresh and release them on its failure paths too.
    for (int n = 1;; ++n) {
      SCOPED_TRACE(testing::Message() << "allocation " << n << " refused");
      host().FailAllocationAt(n);
      bool ok = run();
      // Read straight after the run, before the refusal is switched off and the host is checked,
      // so the count belongs to this run alone.
      int reached = host().AllocationCount();
      host().FailAllocationAt(0);
      host().TakeExceptions();  // an OutOfMemoryException is a fair answer
      std::vector<std::string> problems = host().Finish();
      for (const std::string& p : problems) ADD_FAILURE() << "host: " << p;
      // Stops at the first n that upsets the host; later rounds would start from a host already in
      // a bad state.
      if (!problems.empty()) return;
      // The n-th allocation was never asked for, so nothing was refused and this round is the
      // control. An operation that asks for nothing ends here at n = 1, since 0 < 1.
      if (reached < n) {
        EXPECT_TRUE(ok) << "with no allocation refused the operation must succeed";
        return;
      }
      EXPECT_FALSE(ok) << "a refused allocation was reported as success";
      // A backstop for an operation whose allocation count keeps growing with n, which would
      // otherwise loop forever.
      if (n > 1000) {
        ADD_FAILURE() << "no end to the allocations";
        return;
      }
    }
  }

  // The caller owns the result and must release it. At the sizes used here, up to 7 wide and 5
  // high, the colours stay within a byte: 6 * 40 = 240 and 4 * 50 = 200.
  REALpicture Picture(int w, int h) {
    REALpicture p = host().NewPicture(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) host().SetPixel(p, x, y, {uint8_t(x * 40), uint8_t(y * 50), 200});
    return p;
  }
  // Grey, with all three channels equal, and darker or lighter by column only. From column 5 on
  // the value wraps, 300 becoming 44; the sweeps compare no pixels, so only the variety matters.
  // The caller releases it.
  REALpicture Mask(int w, int h) {
    REALpicture p = host().NewPicture(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        host().SetPixel(p, x, y, {uint8_t(x * 60), uint8_t(x * 60), uint8_t(x * 60)});
    return p;
  }
  // A folder of the test's own: ctest runs the sweeps side by side.
  std::string Path() { return folder_ + "/fault_sweep.png"; }
  // Cleans up here rather than at the end of a test body, so the folder also goes when an ASSERT
  // or a skip leaves the body early.
  ~FaultSweep() override { pngtest::RemoveTree(folder_); }

  // A file save that fails leaves the file that was there byte for byte;
  // one that succeeds leaves a PNG. No temporary file stays behind.
  bool KeepsOldFile(const std::function<bool()>& save) {
    // Written anew for every run, because a successful save replaces it and the unlink below
    // removes it. The save's own result is passed on, so Sweep can still judge it.
    const std::string old = "the old file";
    EXPECT_TRUE(pngtest::WriteFile(Path(), old));
    bool ok = save();
    std::string now = pngtest::ReadFile(Path());
    if (ok) {
      EXPECT_TRUE(pngtest::DecodePng(now).ok);
    } else {
      EXPECT_EQ(now, old);
    }
    // Holds for both outcomes: a failed save has to remove its temporary file, and a successful
    // one must not leave it beside the target.
    EXPECT_EQ(Leftovers(), 0);
    unlink(Path().c_str());
    return ok;
  }

  // Files beside Path() that a save made for itself.
  int Leftovers() {
    int count = 0;
    // The leading dot keeps the target itself out of the count: ".fault_sweep.png.x" matches,
    // "fault_sweep.png" does not.
    const std::string prefix = ".fault_sweep.png.";
    if (DIR* dir = opendir(folder_.c_str())) {
      while (dirent* entry = readdir(dir)) count += std::string(entry->d_name).rfind(prefix, 0) == 0;
      closedir(dir);
    }
    return count;
  }
  bool HasGlobal(const char* declaration) { return host().FindGlobal(declaration) != nullptr; }

 private:
  std::string folder_ = pngtest::MakeTempFolder("pngzux-fault-sweep");
};

// ---- Saving

TEST_P(FaultSweep, PictureToPNGString) {
  if (!HasGlobal(kToPNGString)) GTEST_SKIP() << "not on this kind of host";
  Sweep([&] {
    REALpicture pic = Picture(6, 5), mask = Mask(6, 5);
    REALstring png = host().CallGlobal<REALstring>(kToPNGString, pic, mask, 0.0f);
    host().Release(pic);
    host().Release(mask);
    // A nil string is how this call reports failure, and it leaves nothing to release.
    if (!png) return false;
    host().Release(png);
    return true;
  });
}

TEST_P(FaultSweep, SaveAsPNGAndSaveAs8BitAlpha) {
  // This one lookup guards both sweeps below; the 8-bit save is not looked up separately.
  if (!host().FindExtensionMethod(kSaveAsPNG)) GTEST_SKIP() << "not on this kind of host";
  Sweep([&] {
    return KeepsOldFile([&] {
      REALpicture pic = Picture(6, 5), mask = Mask(6, 5);
      REALfolderItem file = host().NewFolderItem(Path());
      bool ok = host().CallExtension<bool>(file, kSaveAsPNG, pic, mask, 0.0f);
      host().Release(file);
      host().Release(pic);
      host().Release(mask);
      return ok;
    });
  });
  Sweep([&] {
    return KeepsOldFile([&] {
      REALpicture pic = Picture(6, 5);
      // One palette entry per pixel, 30 in all, packed as 0xRRGGBB from the formula Picture uses,
      // so each pixel finds its exact colour. At x = 1, y = 2 that is 40, 100, 200, or 0x2864C8.
      std::vector<RBColor> colors;
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) colors.push_back(RBColor(x * 40) << 16 | RBColor(y * 50) << 8 | 200);
      REALarray palette = host().NewColorArray(colors);
      REALarray alphas = host().NewIntegerArray(std::vector<RBInteger>(colors.size(), 128));
      REALfolderItem file = host().NewFolderItem(Path());
      bool ok = host().CallExtension<bool>(file, kSaveAs8Bit, pic, palette, alphas, 0.0f);
      host().Release(file);
      host().Release(alphas);
      host().Release(palette);
      host().Release(pic);
      return ok;
    });
  });
}

TEST_P(FaultSweep, WriterObjectToFileKeepsTheOldFile) {
  Sweep([&] {
    return KeepsOldFile([&] {
      REALobject writer = host().NewObject(pngzux::writer::kClass);
      REALfolderItem file = host().NewFolderItem(Path());
      std::vector<REALobject> rows;
      // 7 pixels of 4 bytes, RGBA, make 28 bytes a row. Width, Height and Type below must agree
      // with this and with the 3 rows.
      for (int y = 0; y < 3; ++y) rows.push_back(host().NewMemoryBlock(28));
      REALarray array = host().NewObjectArray(rows);
      // The array keeps the rows alive from here on, so the test gives up its own references.
      for (REALobject row : rows) host().Release(row);
      host().SetInteger(writer, "Width", 7);
      host().SetInteger(writer, "Height", 3);
      host().SetInteger(writer, "Type", pngzux::writer::kTypeRGBA);
      // The && chain stops at the first step that fails, yet the releases after it run either way,
      // and the old file is checked only once the writer is gone.
      bool ok = host().Call<bool>(writer, pngzux::writer::kOpenWriteDestination, file) &&
                host().Call<bool>(writer, pngzux::writer::kSetRows, array) &&
                host().Call<bool>(writer, pngzux::writer::kSetHeader, true, RBInteger(-1), RBInteger(-1)) &&
                host().Call<bool>(writer, pngzux::writer::kWriteInfo) &&
                host().Call<bool>(writer, pngzux::writer::kWriteRows) &&
                host().Call<bool>(writer, pngzux::writer::kWriteEnd);
      host().Release(array);
      host().Release(file);
      host().Release(writer);
      return ok;
    });
  });
}

TEST_P(FaultSweep, WriterObjectToMemory) {
  Sweep([&] {
    REALobject writer = host().NewObject("PNGWriterZUX");
    REALpicture pic = Picture(7, 3), mask = Mask(7, 3);
    REALstring png = nullptr;
    // A nil folder item selects memory as the destination; the finished PNG is then fetched with
    // kFinish.
    bool ok = host().Call<bool>(writer, pngzux::writer::kOpenWriteDestination, REALfolderItem(nullptr));
    void* setRGB = host().FindMethod(writer, pngzux::writer::kSetRGBPicture);
    if (ok && setRGB) {
      ok = host().Call<bool>(writer, pngzux::writer::kSetRGBPicture, pic, mask);
    } else if (ok) {  // hosts without pictures in the writer: rows from memory blocks
      host().SetInteger(writer, "Width", 7);
      host().SetInteger(writer, "Height", 3);
      // PNG colour type 6 is RGBA, which gives the 28 bytes for each row of 7 pixels.
      host().SetInteger(writer, "Type", 6);
      std::vector<REALobject> rows;
      for (int y = 0; y < 3; ++y) rows.push_back(host().NewMemoryBlock(28));
      REALarray array = host().NewObjectArray(rows);
      for (REALobject row : rows) host().Release(row);
      ok = host().Call<bool>(writer, pngzux::writer::kSetRows, array);
      host().Release(array);
    }
    ok = ok && host().Call<bool>(writer, pngzux::writer::kSetHeader, true, RBInteger(-1), RBInteger(-1));
    ok = ok && host().Call<bool>(writer, pngzux::writer::kSetGamma, 2.2);
    ok = ok && host().Call<bool>(writer, pngzux::writer::kWriteInfo);
    ok = ok && host().Call<bool>(writer, pngzux::writer::kWriteRows);
    ok = ok && host().Call<bool>(writer, pngzux::writer::kWriteEnd);
    // Finishing can itself be refused its string after every step succeeded, so the outcome rests
    // on png, not on ok.
    if (ok) png = host().Call<REALstring>(writer, pngzux::writer::kFinish);
    host().Release(writer);
    host().Release(pic);
    host().Release(mask);
    if (!png) return false;
    host().Release(png);
    return true;
  });
}

// ---- Loading

TEST_P(FaultSweep, PNGStringToPNGPictureAndToPicture) {
  std::string png = SmallRGBA();
  ASSERT_FALSE(png.empty());
  Sweep([&] {
    REALstring data = host().NewString(png, kEncodingNone);
    REALobject result = host().CallGlobal<REALobject>(kToPNGPicture, data, 0.0f, false);
    // Released before the result is looked at, so both returns leave the host balanced.
    host().Release(data);
    if (!result) return false;
    host().Release(result);
    return true;
  });
  // A plain return, not a skip: the first sweep has already run and its result should count.
  if (!HasGlobal(kToPicture)) return;
  Sweep([&] {
    REALstring data = host().NewString(png, kEncodingNone);
    REALpicture result = host().CallGlobal<REALpicture>(kToPicture, data, 0.0f, false);
    host().Release(data);
    if (!result) return false;
    host().Release(result);
    return true;
  });
}

TEST_P(FaultSweep, OpenAsPNG) {
  // Written once, outside the sweep, since loading only reads it.
  ASSERT_TRUE(pngtest::WriteFile(Path(), SmallRGBA()));
  Sweep([&] {
    REALfolderItem file = host().NewFolderItem(Path());
    REALobject result = host().CallExtension<REALobject>(file, kOpenAsPNG, 0.0f, false);
    host().Release(file);
    if (!result) return false;
    host().Release(result);
    return true;
  });
}

TEST_P(FaultSweep, ReaderPictureAndCombinedPicture) {
  std::string png = SmallRGBA();
  Sweep([&] {
    REALobject reader = host().NewObject("PNGReaderZUX");
    REALstring data = host().NewString(png, kEncodingNone);
    bool ok = host().Call<bool>(reader, pngzux::reader::kOpenData, data) &&
              host().Call<bool>(reader, kApplyOptions, 0.0, -1.0);
    // Where the reader has no picture method, the sweep covers just opening and applying the
    // options.
    if (ok && host().FindMethod(reader, pngzux::reader::kReadPicture)) {
      ok = host().Call<bool>(reader, pngzux::reader::kReadPicture);
      REALpicture combined = ok ? host().Call<REALpicture>(reader, pngzux::reader::kCombine) : nullptr;
      ok = combined != nullptr;
      if (combined) host().Release(combined);
    }
    host().Release(data);
    host().Release(reader);
    return ok;
  });
}

TEST_P(FaultSweep, ReaderRowsInNewBlocks) {
  std::string png = SmallRGBA();
  Sweep([&] {
    REALobject reader = host().NewObject("PNGReaderZUX");
    REALstring data = host().NewString(png, kEncodingNone);
    bool ok = host().Call<bool>(reader, pngzux::reader::kOpenData, data) &&
              host().Call<bool>(reader, kApplyOptions, 0.0, -1.0);
    // The bound is the height of SmallRGBA, 4. Each row arrives in a new block that is released at
    // once, so a refusal at the third row leaves the first two already freed.
    for (int y = 0; ok && y < 4; ++y) {
      REALmemoryBlock row = host().Call<REALmemoryBlock>(reader, pngzux::reader::kReadRowNew);
      ok = row != nullptr;
      if (row) host().Release(row);
    }
    host().Release(data);
    host().Release(reader);
    return ok;
  });
}

TEST_P(FaultSweep, OpenSpecialDataAndDecode) {
  cgbi::Options o;
  o.width = 9;
  o.height = 7;
  o.idatSize = 50;
  std::string file = cgbi::Make(o).png;
  Sweep([&] {
    REALobject reader = host().NewObject("PNGReaderZUX");
    REALstring data = host().NewString(file, kEncodingNone);
    bool ok = host().Call<bool>(reader, pngzux::reader::kOpenSpecialData, data) &&
              host().Call<bool>(reader, kApplyOptions, -1.0, -1.0);
    if (ok && host().FindMethod(reader, pngzux::reader::kReadPicture))
      ok = host().Call<bool>(reader, pngzux::reader::kReadPicture);
    host().Release(data);
    host().Release(reader);
    return ok;
  });
}

INSTANTIATE_TEST_SUITE_P(HostKinds, FaultSweep,
                         ::testing::Values(standin::HostKind::Desktop, standin::HostKind::Console),
                         [](const ::testing::TestParamInfo<standin::HostKind>& kind) {
                           // Any kind other than Desktop is named "Console" here. A further kind
                           // needs a name of its own, as GoogleTest requires the names in a suite
                           // to be unique.
                           return kind.param == standin::HostKind::Desktop ? "Desktop" : "Console";
                         });

}  // namespace
