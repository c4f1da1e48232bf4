// Host threads at once, as preemptive Xojo threads call: the one-call
// loaders and savers, and readers and writers one per thread, give what one
// thread alone gives, byte for byte; one object called from a second thread
// while a call runs is refused with Error. Run under ThreadSanitizer too.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "file_util.h"
#include "picture_util.h"
#include "plugin_test.h"
#include "pngzux/declarations.h"
#include "temp_folder.h"

namespace {

using picture_util::Rgba;
namespace g = pngzux::global;
namespace f = pngzux::folderitem;
namespace r = pngzux::reader;
namespace w = pngzux::writer;

// Small pictures and one large enough for the loaders' bands and the
// encoder's strips, so their threads share the budget with the host's.
struct Size {
  int width, height;
};
const Size kSizes[] = {{1, 1}, {17, 5}, {64, 48}, {300, 200}, {1024, 700}};

// What one thread makes of one picture: its PNG through each path, and the
// pixels each PNG loads back as.
struct Results {
  std::string memorySave, fileSave, writerSave;
  Rgba loaded, readerLoaded;
  bool operator==(const Results& o) const {
    return memorySave == o.memorySave && fileSave == o.fileSave && writerSave == o.writerSave &&
           loaded == o.loaded && readerLoaded == o.readerLoaded;
  }
};

class HostThreadsTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    folder_ = pngtest::MakeTempFolder("pngzux-threads");
    ASSERT_FALSE(folder_.empty());
  }
  void TearDown() override {
    PluginTest::TearDown();
    if (!pngtest::RemoveTree(folder_)) ADD_FAILURE() << "could not remove " << folder_;
  }

  // Every path for picture i, files named for the thread.
  Results Run(size_t i, int thread) {
    standin::Host& h = host();
    const Size size = kSizes[i];
    const Rgba rgba = picture_util::Opaque(picture_util::TestPattern(size.width, size.height, uint8_t(i)));
    Results out;
    REALpicture pic = h.Adopt(picture_util::NewPictureFromRgba(h, rgba, size.width, size.height));

    REALstring png = h.CallGlobal<REALstring>(g::kPictureToString2, pic, 0.0f);
    EXPECT_NE(png, nullptr);
    if (!png) return out;
    h.Adopt(png);
    out.memorySave = h.Bytes(png);

    const std::string path = folder_ + "/" + std::to_string(thread) + "-" + std::to_string(i) + ".png";
    REALfolderItem file = h.Adopt(h.NewFolderItem(path));
    EXPECT_TRUE(h.CallExtension<bool>(file, f::kSaveAsPNG3, pic, 0.0f));
    out.fileSave = pngtest::ReadFile(path);

    REALpicture loaded = h.CallGlobal<REALpicture>(g::kStringToPicture, png, 0.0f, false);
    EXPECT_NE(loaded, nullptr);
    if (loaded) out.loaded = picture_util::ReadRgba(h, h.Adopt(loaded));

    out.writerSave = WriteWithWriter(pic);
    out.readerLoaded = ReadWithReader(png);
    return out;
  }

  // A PNGWriterZUX of its own: the picture's rows through WriteRows.
  std::string WriteWithWriter(REALpicture pic) {
    standin::Host& h = host();
    REALobject writer = h.Adopt(h.NewObject(w::kClass, true));
    h.Set(writer, w::kWidth, RBInteger(h.Width(pic)));
    h.Set(writer, w::kHeight, RBInteger(h.Height(pic)));
    h.Set(writer, w::kType, RBInteger(2));
    EXPECT_TRUE(h.Call<bool>(writer, w::kOpenWriteDestination, REALfolderItem(nullptr)));
    EXPECT_TRUE(h.Call<bool>(writer, w::kSetRGBPicture, pic, REALpicture(nullptr)));
    EXPECT_TRUE(h.Call<bool>(writer, w::kSetHeader, false, RBInteger(-1), RBInteger(-1)));
    EXPECT_TRUE(h.Call<bool>(writer, w::kWriteInfo));
    EXPECT_TRUE(h.Call<bool>(writer, w::kWriteRows));
    EXPECT_TRUE(h.Call<bool>(writer, w::kWriteEnd));
    REALstring data = h.Call<REALstring>(writer, w::kFinish);
    EXPECT_NE(data, nullptr);
    EXPECT_TRUE(h.Events(writer).empty());
    return data ? h.Bytes(h.Adopt(data)) : "";
  }

  // A PNGReaderZUX of its own: the PNG's picture.
  Rgba ReadWithReader(REALstring png) {
    standin::Host& h = host();
    REALobject reader = h.Adopt(h.NewObject(r::kClass, true));
    EXPECT_TRUE(h.Call<bool>(reader, r::kOpenData, png));
    EXPECT_TRUE(h.Call<bool>(reader, r::kApplyOptions, 0.0, -1.0));
    EXPECT_TRUE(h.Call<bool>(reader, r::kReadPicture));
    REALpicture pict = h.GetObject(reader, "Pict");
    EXPECT_NE(pict, nullptr);
    EXPECT_TRUE(h.Events(reader).empty());
    return pict ? picture_util::ReadRgba(h, pict) : Rgba();
  }

  std::string folder_;
};

TEST_F(HostThreadsTest, ThreadsAtOnceGiveWhatOneThreadGives) {
  const size_t count = std::size(kSizes);
  std::vector<Results> alone;
  for (size_t i = 0; i < count; ++i) alone.push_back(Run(i, 0));

  for (int threads : {2, 4, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    std::vector<std::vector<Results>> got(threads);
    std::atomic<int> ready{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
      pool.emplace_back([&, t] {
        // All start together, each going through the pictures in its own order.
        ready.fetch_add(1);
        while (ready.load() < threads) std::this_thread::yield();
        got[t].resize(count);
        for (size_t k = 0; k < count; ++k) {
          const size_t i = (k + size_t(t)) % count;
          got[t][i] = Run(i, t + 1);
        }
      });
    }
    for (std::thread& thread : pool) thread.join();
    for (int t = 0; t < threads; ++t) {
      for (size_t i = 0; i < count; ++i) {
        EXPECT_TRUE(got[t][i] == alone[i])
            << "thread " << t << ", " << kSizes[i].width << "x" << kSizes[i].height;
      }
    }
  }
}

// Thread A's WriteRows stops in its Progress handler while thread B calls
// the same writer: B's calls are refused with Error and change nothing,
// and A's image comes out whole.
using HostThreadsEvents = BothAttachments<HostThreadsTest>;

TEST_P(HostThreadsEvents, OneWriterFromTwoThreadsIsRefused) {
  standin::Host& h = host();
  const int width = 256, height = 256;
  const Rgba rgba = picture_util::Opaque(picture_util::TestPattern(width, height));
  REALpicture pic = h.Adopt(picture_util::NewPictureFromRgba(h, rgba, width, height));
  REALobject writer = h.Adopt(h.NewObject(w::kClass, true, true));
  h.Set(writer, w::kWidth, RBInteger(width));
  h.Set(writer, w::kHeight, RBInteger(height));
  h.Set(writer, w::kType, RBInteger(2));
  ASSERT_TRUE(h.Call<bool>(writer, w::kOpenWriteDestination, REALfolderItem(nullptr)));
  ASSERT_TRUE(h.Call<bool>(writer, w::kSetRGBPicture, pic, REALpicture(nullptr)));
  ASSERT_TRUE(h.Call<bool>(writer, w::kSetHeader, false, RBInteger(-1), RBInteger(-1)));
  ASSERT_TRUE(h.Call<bool>(writer, w::kWriteInfo));

  bool secondCalled = false, timeSet = true, ended = true;
  h.OnProgress(writer, [&](RBInteger, RBInteger) {
    if (secondCalled) return false;
    secondCalled = true;
    std::thread second([&] {
      timeSet = h.Call<bool>(writer, w::kSetTimeNow);
      ended = h.Call<bool>(writer, w::kWriteEnd);
    });
    second.join();
    return false;
  });
  EXPECT_TRUE(h.Call<bool>(writer, w::kWriteRows));
  EXPECT_TRUE(secondCalled);
  EXPECT_FALSE(timeSet);
  EXPECT_FALSE(ended);
  std::vector<std::string> errors;
  for (const standin::EventRecord& e : h.Events(writer)) errors.push_back(e.event + ": " + e.message);
  EXPECT_EQ(errors, std::vector<std::string>(2, "Error: The object is in use on another thread"));

  // Once A's call is over, B's calls go through again.
  std::thread later([&] { EXPECT_TRUE(h.Call<bool>(writer, w::kWriteEnd)); });
  later.join();
  REALstring data = h.Call<REALstring>(writer, w::kFinish);
  ASSERT_NE(data, nullptr);
  EXPECT_FALSE(h.Bytes(h.Adopt(data)).empty());
}

INSTANTIATE_BOTH_ATTACHMENTS(HostThreadsEvents);

}  // namespace
