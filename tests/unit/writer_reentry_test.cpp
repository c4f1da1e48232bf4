// Event handlers run inside libpng's write: one that calls back into the
// same writer must not move its recovery point, close its stream or take
// its buffer from under libpng. Such calls are refused and the running
// operation finishes normally.
#include <png.h>

#include <cstring>

#include "host_fixture.h"
#include "png_decode.h"
#include "writer/writer.h"

namespace {

PNGWriter* gWriter = nullptr;
std::vector<std::string> gCalledBack;

void CallBackIn(REALobject, REALstring) {
  PNGWriter& w = *gWriter;
  gCalledBack.push_back(std::string("OpenWriteDestination ") +
                        (OpenWriteDestination(w, nullptr) ? "ran" : "refused"));
  gCalledBack.push_back(std::string("SetHeader ") + (SetHeader(w, 0, -1, -1) ? "ran" : "refused"));
  gCalledBack.push_back(std::string("WriteEnd ") + (WriteEnd(w) ? "ran" : "refused"));
  REALstring taken = TakeMemoryData(w);
  gCalledBack.push_back(std::string("TakeMemoryData ") + (taken ? "ran" : "refused"));
  REALUnlockString(taken);
  CloseDestination(w);
  gCalledBack.push_back(std::string("CloseDestination ") + (w.MemoryData ? "refused" : "ran"));
}

// The event whose handler calls back in, as the host answers for it.
CoreEvent gHandled = CoreEvent::kProgress;
bool gHandling = false;
void* Handlers(REALobject, CoreEvent event) {
  return gHandling && event == gHandled ? reinterpret_cast<void*>(&CallBackIn) : nullptr;
}

class WriterReentryTest : public HostUnitTest {
 protected:
  void SetUp() override {
    StartHost(2019.1);
    // The handlers' object: any non-nil value will do, none is a host object here.
    gHandling = false;
    ASSERT_TRUE(Init(w_, reinterpret_cast<REALobject>(&w_), Handlers));
    gWriter = &w_;
    gCalledBack.clear();
  }
  void TearDown() override {
    Close(w_);
    gWriter = nullptr;
    HostUnitTest::TearDown();
  }
  std::string Take() {
    REALstring data = TakeMemoryData(w_);
    std::string bytes = data ? host().Bytes(data) : "";
    REALUnlockString(data);
    return bytes;
  }
  PNGWriter w_{};
};

const std::vector<std::string> kAllRefused = {"OpenWriteDestination refused", "SetHeader refused",
                                              "WriteEnd refused", "TakeMemoryData refused",
                                              "CloseDestination refused"};

TEST_F(WriterReentryTest, WarningHandlerCannotPullTheDestination) {
  gHandled = CoreEvent::kWarning;
  gHandling = true;
  w_.Width = 2;
  w_.Height = 1;
  w_.Type = 0;
  ASSERT_TRUE(OpenWriteDestination(w_, nullptr));
  ASSERT_TRUE(SetHeader(w_, 0, -1, -1));
  // A background the palette written lacks: WriteInfo warns and leaves
  // bKGD out.
  ASSERT_TRUE(SetBackground(w_, 0x777777));
  w_.Type = 3;
  w_.PaletteCount = 10;
  for (uint32_t i = 0; i < 10; ++i) w_.Palette[i] = i * 0x010101;
  ASSERT_TRUE(SetPalette(w_));
  ASSERT_TRUE(SetHeader(w_, 0, -1, -1));
  ASSERT_TRUE(WriteInfo(w_));
  EXPECT_EQ(gCalledBack, kAllRefused);
  const uint8_t row[2] = {7, 9};
  WriteRow(w_, row, 2);
  ASSERT_TRUE(WriteEnd(w_));
  pngtest::DecodedPng png = pngtest::DecodePng(Take());
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_EQ(png.rows, (std::vector<std::vector<uint8_t>>{{7, 9}}));
}

TEST_F(WriterReentryTest, ErrorHandlerCannotMoveTheRecoveryPoint) {
  gHandled = CoreEvent::kError;
  gHandling = true;
  ASSERT_TRUE(OpenWriteDestination(w_, nullptr));
  EXPECT_FALSE(SetHeader(w_, 0, -1, -1));  // width 0
  EXPECT_EQ(gCalledBack, kAllRefused);
  EXPECT_FALSE(w_.Core.Busy);
  gHandling = false;
  w_.Width = w_.Height = 1;
  EXPECT_TRUE(SetHeader(w_, 0, -1, -1));
}

}  // namespace
