// The reader as it stands, over libpng with APNG: an animated PNG reads as
// its default image (the IDAT image, hidden or not), exactly and without an
// event, as it did before libpng knew the animation chunks; a damaged
// animation whose default image is whole reads the same.
#include "apng_fixture.h"
#include "reader_fixture.h"

using namespace readertest;

namespace {

// The default image's rows as the reader delivers them: RGBA, 8-bit or
// (Keep16Bit) 16-bit big-endian, palettes expanded.
std::vector<uint8_t> DefaultImageRows(const pngtest::ApngImage& image) {
  const std::vector<uint8_t>& pixels = image.hiddenDefault ? image.defaultPixels : image.frames[0].pixels;
  if (image.colorType != 3) return pixels;
  std::vector<uint8_t> rgba;
  for (uint8_t index : pixels) {
    rgba.insert(rgba.end(), image.palette.begin() + index * 3, image.palette.begin() + index * 3 + 3);
    rgba.push_back(index < image.paletteAlpha.size() ? image.paletteAlpha[index] : 255);
  }
  return rgba;
}

using ReaderAnimationEvents = BothAttachments<ReaderTest>;

TEST_P(ReaderAnimationEvents, AnAnimationReadsAsItsDefaultImage) {
  for (const pngtest::ApngFixture& fixture : pngtest::ApngFixtures()) {
    SCOPED_TRACE(fixture.name);
    const pngtest::ApngImage& image = fixture.image;
    REALobject reader = NewReader();
    ASSERT_TRUE(OpenData(reader, fixture.bytes));
    if (image.bitDepth == 16) host().Set(reader, kKeep16Bit, true);
    ASSERT_TRUE(Apply(reader, -1.0));
    EXPECT_EQ(host().GetInteger(reader, "Width"), image.width);
    EXPECT_EQ(host().GetInteger(reader, "Height"), image.height);
    EXPECT_EQ(host().GetInteger(reader, "ColorType"), 6);
    const RBInteger rowBytes = RowBytes(reader);
    ASSERT_EQ(rowBytes, RBInteger(image.width * (image.bitDepth == 16 ? 8 : 4)));
    std::vector<uint8_t> rows;
    for (uint32_t y = 0; y < image.height; ++y) {
      std::vector<uint8_t> row = ReadRowInto(reader, kReadRow, rowBytes);
      ASSERT_EQ(row.size(), size_t(rowBytes)) << "row " << y;
      rows.insert(rows.end(), row.begin(), row.end());
    }
    EXPECT_EQ(rows, DefaultImageRows(image));
    for (const standin::EventRecord& event : host().Events(reader))
      ADD_FAILURE() << event.event << ": " << event.message;
  }
}

INSTANTIATE_BOTH_ATTACHMENTS(ReaderAnimationEvents);

}  // namespace
