// OpenSpecialData through the host: CgBI data converted, opened, decoded
// with red and blue back in place; failures leave the reader as it was.
#include <string>
#include <vector>

#include "cgbi_fixture.h"
#include "plugin_test.h"
#include "pngzux/declarations.h"

namespace {

// Fixtures from cgbi::Make carry both a CgBI file and the pixels and filtered rows it was built
// from, so a test can hand the file to a reader through the host and compare the outcome with
// known values. A successful OpenSpecialData is judged by SwapRB, SourceData and the decoded Pict
// and Mask, a refused one by SwapRB and SourceData keeping their earlier values. ExpectPixels runs
// ApplyOptions and ReadPicture itself, so it needs a reader with an open source that has not been
// read yet. Tests release the readers they make.
constexpr auto& kOpenSpecialData = pngzux::reader::kOpenSpecialData;
constexpr auto& kOpenData = pngzux::reader::kOpenData;
constexpr auto& kApplyOptions = pngzux::reader::kApplyOptions;
constexpr auto& kReadPicture = pngzux::reader::kReadPicture;

class CgBIOpenSpecialData : public PluginTest {
 protected:
  REALobject NewReader() { return host().NewObject("PNGReaderZUX"); }

  // The string is released as soon as the call returns, so whatever is read later must come from
  // what the reader holds itself.
  bool OpenSpecial(REALobject reader, const std::string& bytes) {
    REALstring data = host().NewString(bytes, kEncodingNone);
    bool opened = host().Call<bool>(reader, kOpenSpecialData, data);
    host().Release(data);
    return opened;
  }

  // Every pixel of Pict and Mask against the fixture's stored pixels.
  void ExpectPixels(REALobject reader, const cgbi::Fixture& f) {
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller still
    // goes on to its Release.
    ASSERT_TRUE(host().Call<bool>(reader, kApplyOptions, -1.0, -1.0));
    ASSERT_TRUE(host().Call<bool>(reader, kReadPicture));
    EXPECT_EQ(host().GetInteger(reader, "Width"), RBInteger(f.width));
    EXPECT_EQ(host().GetInteger(reader, "Height"), RBInteger(f.height));
    REALpicture pict = host().GetObject(reader, "Pict");
    REALpicture mask = host().GetObject(reader, "Mask");
    ASSERT_TRUE(pict && mask);
    int wrong = 0;
    for (uint32_t y = 0; y < f.height; ++y)
      for (uint32_t x = 0; x < f.width; ++x) {
        // Pixels lie row by row, four bytes each: at width 100, pixel (2, 1) starts at (1 * 100 +
        // 2) * 4 = 408.
        const uint8_t* want = &f.rgba[(size_t(y) * f.width + x) * 4];
        standin::Pixel p = host().GetPixel(pict, int(x), int(y));
        standin::Pixel m = host().GetPixel(mask, int(x), int(y));
        // Mask holds the inverse of alpha in all three channels: alpha 255 must give 0, and alpha
        // 200 must give 55.
        bool same = p.red == want[0] && p.green == want[1] && p.blue == want[2] && m.red == 255 - want[3] &&
                    m.green == 255 - want[3] && m.blue == 255 - want[3];
        // The count rises only for a wrong pixel, and just the first three are printed, so a
        // wholly wrong image does not flood the log.
        if (!same && ++wrong <= 3)
          ADD_FAILURE() << "pixel " << x << "," << y << ": got " << int(p.red) << " " << int(p.green) << " "
                        << int(p.blue) << " mask " << int(m.red) << ", want " << int(want[0]) << " "
                        << int(want[1]) << " " << int(want[2]) << " alpha " << int(want[3]);
      }
    EXPECT_EQ(wrong, 0);
  }
};

TEST_F(CgBIOpenSpecialData, DecodesTheStoredPixelsWithRedAndBlueBackInPlace) {
  struct Case {
    const char* name;
    cgbi::Options options;
  } cases[3];
  cases[0].name = "several IDAT chunks";
  cases[1].name = "more than 100 chunks";
  cases[1].options.idatSize = 20;
  cases[2].name = "a chunk that inflates to more than 10 MiB";
  // 2000 x 1400 pixels of four bytes are 11,200,000 bytes, above the 10,485,760 of 10 MiB; the
  // large idatSize keeps the data from being cut into small chunks.
  cases[2].options.pattern = cgbi::Pattern::Flat;
  cases[2].options.width = 2000;
  cases[2].options.height = 1400;
  cases[2].options.idatSize = 512 * 1024;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cgbi::Fixture f = cgbi::Make(c.options);
    REALobject reader = NewReader();
    ASSERT_TRUE(OpenSpecial(reader, f.png));
    EXPECT_TRUE(host().GetBoolean(reader, "SwapRB"));
    ExpectPixels(reader, f);
    host().Release(reader);
  }
}

TEST_F(CgBIOpenSpecialData, SourceDataIsTheConvertedPNG) {
  cgbi::Options o;
  // With two CgBI chunks, the search below also catches a conversion that drops only the first.
  o.cgbiChunks = 2;
  cgbi::Fixture f = cgbi::Make(o);
  REALobject reader = NewReader();
  REALstring data = host().NewString(f.png, kEncodingNone);
  ASSERT_TRUE(host().Call<bool>(reader, kOpenSpecialData, data));
  REALstring source = host().GetString(reader, "SourceData");
  ASSERT_TRUE(source);
  EXPECT_NE(source, data);
  // The one reference left is the test's own.
  EXPECT_EQ(host().RefCount(data), 1) << "the given string is not kept";
  std::string converted = host().Bytes(source);
  EXPECT_EQ(converted.compare(0, 8, f.png, 0, 8), 0);
  EXPECT_EQ(converted.find("CgBI"), std::string::npos);
  std::string inflated;
  ASSERT_TRUE(cgbi::InflateZlib(cgbi::IdatData(converted), &inflated));
  // Conversion leaves the filtered rows byte for byte alone, so red and blue are still swapped in
  // SourceData and the reader needs SwapRB to put them right.
  EXPECT_EQ(inflated, f.filtered);
  host().Release(data);
  host().Release(reader);
}

// Refused data change nothing: the source opened before stays the one read.
TEST_F(CgBIOpenSpecialData, RefusedDataLeaveTheReaderAsItWas) {
  cgbi::Fixture f = cgbi::Make();
  std::string truncated = f.png.substr(0, f.png.size() / 2);
  std::string broken = f.png;
  // Four bytes past the start of the type is the first data byte. 0x07 is binary 111: the low bit
  // marks the last block, the next two give the type, 11.
  broken[broken.find("IDAT") + 4] = 0x07;  // a reserved deflate block type
  std::vector<std::string> refused{"", "\x89PNG", "GIF89a not a PNG at all", truncated, broken};

  for (const std::string& data : refused) {
    // A new reader for each input, so a nil SourceData cannot be hidden by an earlier open.
    REALobject reader = NewReader();
    EXPECT_FALSE(OpenSpecial(reader, data));
    EXPECT_FALSE(host().GetBoolean(reader, "SwapRB"));
    EXPECT_EQ(host().GetString(reader, "SourceData"), nullptr);
    host().Release(reader);
  }

  // After a good OpenData, a refused OpenSpecialData keeps that source.
  cgbi::Fixture plain = cgbi::Make();
  REALobject reader = NewReader();
  REALstring first = host().NewString(f.png, kEncodingNone);
  // A second reader serves only to turn the CgBI file into a PNG that OpenData accepts.
  REALobject converter = NewReader();
  ASSERT_TRUE(host().Call<bool>(converter, kOpenSpecialData, first));
  REALstring standard = host().GetString(converter, "SourceData");
  ASSERT_TRUE(host().Call<bool>(reader, kOpenData, standard));
  EXPECT_FALSE(OpenSpecial(reader, broken));
  EXPECT_EQ(host().GetString(reader, "SourceData"), standard);
  EXPECT_FALSE(host().GetBoolean(reader, "SwapRB"));
  // OpenData left SwapRB false, yet the converted rows still have red and blue swapped, so it is
  // set by hand before the pixels are compared.
  host().SetBoolean(reader, "SwapRB", true);
  ExpectPixels(reader, plain);
  host().Release(first);
  host().Release(converter);
  host().Release(reader);
}

TEST_F(CgBIOpenSpecialData, NilDataGiveFalse) {
  REALobject reader = NewReader();
  EXPECT_FALSE(host().Call<bool>(reader, kOpenSpecialData, REALstring(nullptr)));
  EXPECT_FALSE(host().GetBoolean(reader, "SwapRB"));
  host().Release(reader);
}

// Once the output exists SwapRB is set, even when opening it then fails.
TEST_F(CgBIOpenSpecialData, ConvertedButUnopenableStillSetsSwapRB) {
  REALobject reader = NewReader();
  // The signature alone is enough for the conversion to give output, but there is no header to
  // open. The four-byte start of a signature in the refused inputs above leaves SwapRB false
  // instead.
  EXPECT_FALSE(OpenSpecial(reader, std::string("\x89PNG\r\n\x1a\n", 8)));
  EXPECT_TRUE(host().GetBoolean(reader, "SwapRB"));
  host().Release(reader);
}

TEST_F(CgBIOpenSpecialData, AHostThatCannotMakeTheStringGivesFalse) {
  cgbi::Fixture f = cgbi::Make();
  REALobject reader = NewReader();
  REALstring data = host().NewString(f.png, kEncodingNone);
  // Set only once the reader and the input string exist, so that the failure falls inside
  // OpenSpecialData.
  host().FailAllocationAt(1);
  EXPECT_FALSE(host().Call<bool>(reader, kOpenSpecialData, data));
  host().FailAllocationAt(0);
  EXPECT_FALSE(host().GetBoolean(reader, "SwapRB"));
  EXPECT_EQ(host().GetString(reader, "SourceData"), nullptr);
  host().Release(data);
  host().Release(reader);
}

// The reader's MaxWidth and MaxHeight bound what is converted: an image it
// would refuse is not inflated at all.
TEST_F(CgBIOpenSpecialData, KeepsToTheReadersMaxWidthAndMaxHeight) {
  cgbi::Fixture f = cgbi::Make();  // 100 x 60
  struct Case {
    const char* property;
    RBInteger value;
    bool opens;
  } cases[] = {
      {"MaxWidth", 100, true}, {"MaxWidth", 99, false}, {"MaxHeight", 60, true}, {"MaxHeight", 59, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.property) + " " + std::to_string(c.value));
    REALobject reader = NewReader();
    // The limit must be in place before the open, since it is checked during conversion. It is
    // inclusive: 100 lets the 100-pixel width through, 99 does not.
    host().SetInteger(reader, c.property, c.value);
    EXPECT_EQ(OpenSpecial(reader, f.png), c.opens);
    // SwapRB staying false shows that the refusal came before any output existed, not when the
    // converted PNG was opened.
    EXPECT_EQ(host().GetBoolean(reader, "SwapRB"), c.opens);
    if (c.opens) ExpectPixels(reader, f);
    host().Release(reader);
  }
}

}  // namespace
