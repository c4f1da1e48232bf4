// The PNGReader record on its own, as the one-call loaders use it: a record
// that was never set up, and event handlers that call back into the record
// while libpng is inside an operation.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/entry_points.h"
#include "host/services.h"
#include "png_encode.h"
#include "reader/reader.h"
#include "standin.h"

namespace {

class ReaderRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = std::make_unique<standin::Host>();
    gResolver = standin::Host::Resolver();
  }
  void TearDown() override {
    for (const std::string& problem : host_->Finish()) ADD_FAILURE() << "host: " << problem;
    host_.reset();
    gResolver = nullptr;
  }
  standin::Host& host() { return *host_; }

  std::string Png(bool damagedGamma) {
    pngtest::EncodeOptions o;
    o.width = 3;
    o.height = 2;
    o.colorType = 2;
    o.hasGamma = true;
    o.fileGamma = 0.5;
    std::string png = pngtest::EncodePNG(o, {std::vector<uint8_t>(9, 7), std::vector<uint8_t>(9, 8)});
    for (const pngtest::Chunk& c : pngtest::Chunks(png)) {
      if (damagedGamma && c.type == "gAMA") png[c.offset + 8 + c.length] ^= 1;
    }
    return png;
  }

 private:
  std::unique_ptr<standin::Host> host_;
};

TEST_F(ReaderRecordTest, ARecordNeverSetUpRefusesEverything) {
  PNGReader r{};
  REALstring data = host().NewString(Png(false), kEncodingNone);
  EXPECT_FALSE(OpenReadString(r, data));
  EXPECT_FALSE(ApplyOptions(r, 0.0, -1.0));
  EXPECT_FALSE(ReadPicture(r));
  EXPECT_FALSE(ReadRGBbyRow(r));
  EXPECT_FALSE(ReadRGBbyBlock(r));
  EXPECT_FALSE(ReadRGBAbyRow(r));
  EXPECT_FALSE(ReadRGBAbyBlock(r));
  EXPECT_EQ(GetRowBytes(r), 0);
  EXPECT_EQ(ReadNewRow(r), nullptr);
  REALmemoryBlock block = host().NewMemoryBlock(64);
  EXPECT_FALSE(ReadRow(r, block));
  EXPECT_FALSE(ReadRowMaskOnly(r, block));
  EXPECT_FALSE(ReadRowAlphaOnly(r, block));
  RBInteger intent = 9;
  EXPECT_FALSE(ReadsRGBTag(r, &intent));
  EXPECT_EQ(intent, 0);
  Finish(r);
  host().Release(block);
  host().Release(data);
}

// What the handlers below saw when they called back into the record.
struct Reentry {
  PNGReader* record = nullptr;
  REALstring other = nullptr;
  REALmemoryBlock block = nullptr;
  int calls = 0;
  bool anySucceeded = false;
  bool queriesWorked = true;
};
Reentry gReentry;

void CallBack(REALobject, REALstring) {
  PNGReader& r = *gReentry.record;
  ++gReentry.calls;
  gReentry.anySucceeded |= ApplyOptions(r, 0.0, -1.0);
  gReentry.anySucceeded |= OpenReadString(r, gReentry.other);
  gReentry.anySucceeded |= ReadPicture(r);
  gReentry.anySucceeded |= ReadRow(r, gReentry.block);
  REALmemoryBlock fresh = ReadNewRow(r);
  gReentry.anySucceeded |= fresh != nullptr;
  // Queries of what libpng has read need no recovery point.
  RBInteger intent = 5;
  ReadsRGBTag(r, &intent);
  gReentry.queriesWorked &= intent == 0;
}

// Error and Warning call back in; Progress has no handler.
void* CallBackOnMessages(REALobject, CoreEvent event) {
  return event == CoreEvent::kProgress ? nullptr : reinterpret_cast<void*>(&CallBack);
}

enum class Event { WarningInApplyOptions, ErrorInApplyOptions, ErrorInReadRow };

class ReaderReentryTest : public ReaderRecordTest, public ::testing::WithParamInterface<Event> {};

TEST_P(ReaderReentryTest, HandlersCallingBackAreRefused) {
  const Event event = GetParam();
  PNGReader r;
  REALobject owner = reinterpret_cast<REALobject>(&r);  // any non-null owner
  ASSERT_TRUE(Init(r, owner, CallBackOnMessages));
  gReentry = Reentry{};
  gReentry.record = &r;
  gReentry.other = host().NewString(Png(false), kEncodingNone);
  gReentry.block = host().NewMemoryBlock(64);
  // A bad gAMA CRC is a warning, a bad signature an error, a bad IDAT CRC
  // an error while the last row is read.
  std::string png = Png(event == Event::WarningInApplyOptions);
  if (event == Event::ErrorInApplyOptions) png[1] = 'X';
  if (event == Event::ErrorInReadRow) {
    for (const pngtest::Chunk& c : pngtest::Chunks(png)) {
      if (c.type == "IDAT") png[c.offset + 8 + c.length] ^= 1;
    }
  }
  REALstring data = host().NewString(png, kEncodingNone);
  ASSERT_TRUE(OpenReadString(r, data));
  EXPECT_EQ(ApplyOptions(r, 0.0, -1.0), event != Event::ErrorInApplyOptions);
  if (event == Event::ErrorInReadRow) {
    EXPECT_EQ(gReentry.calls, 0);
    REALmemoryBlock row = host().NewMemoryBlock(12);
    EXPECT_TRUE(ReadRow(r, row));
    EXPECT_FALSE(ReadRow(r, row));
    host().Release(row);
  }
  EXPECT_EQ(gReentry.calls, 1);
  EXPECT_FALSE(gReentry.anySucceeded);
  EXPECT_TRUE(gReentry.queriesWorked);
  if (event == Event::WarningInApplyOptions) {
    // The operation went on undisturbed: the first source is still read.
    EXPECT_EQ(r.Width, 3);
    EXPECT_TRUE(ReadRow(r, gReentry.block));
    EXPECT_EQ(host().BlockBytes(gReentry.block)[0], 7);
  }
  Finish(r);
  host().Release(data);
  host().Release(gReentry.other);
  host().Release(gReentry.block);
}

INSTANTIATE_TEST_SUITE_P(Events, ReaderReentryTest,
                         ::testing::Values(Event::WarningInApplyOptions, Event::ErrorInApplyOptions,
                                           Event::ErrorInReadRow));

}  // namespace
