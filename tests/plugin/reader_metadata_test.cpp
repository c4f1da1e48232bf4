// The reader's metadata on small fixtures: Latin-1 and UTF-8 text, text
// after the image data, resolution on pictures, background of every colour
// type, 16-bit rows of 8-bit images, the user limits just below and just
// above, and damaged chunks that give libpng's warning while the rest loads.
#include "icc_profile.h"
#include "png_chunks.h"
#include "reader_fixture.h"

using namespace readertest;

namespace {

// png with chunk (made by MakeChunk) inserted before the first chunk of
// type before ("IDAT" for the header chunks, "IEND" for after the image).
std::string Insert(const std::string& png, const std::string& before, const std::string& chunk) {
  // The new chunk lands directly before the match, so repeated insertions before the same type
  // stay in call order: the first text inserted is the one read back at index 0.
  for (const pngtest::Chunk& c : pngtest::Chunks(png)) {
    if (c.type == before) return png.substr(0, c.offset) + chunk + png.substr(c.offset);
  }
  // The test is marked as failed but goes on with the unchanged PNG.
  ADD_FAILURE() << "no " << before << " chunk";
  return png;
}

std::string Chunk(const std::string& type, const std::string& data) { return pngtest::MakeChunk(type, data); }

// Most significant byte first, as PNG stores its integers: 11811 is 0x2E23 and becomes 00 00 2E
// 23.
std::string BigEndian32(uint32_t v) {
  return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// The separator is built with an explicit length, since appending the literal "\0" would add
// nothing.
std::string Text(const std::string& key, const std::string& value) {
  return Chunk("tEXt", key + std::string(1, '\0') + value);
}

std::string CompressedText(const std::string& key, const std::string& value) {
  return Chunk("zTXt", key + std::string("\0\0", 2) + pngtest::Deflated(value));
}

std::string Profile(const std::string& profile) {
  return Chunk("iCCP", std::string("icc\0\0", 5) + pngtest::Deflated(profile));
}

}  // namespace

class ReaderMetadataTest : public ReaderTest {
 protected:
  std::string Get(REALobject reader, const pngzux::Method<REALstring(REALobject, RBInteger)>& declaration,
                  RBInteger index, RBEncoding* encoding = nullptr) {
    REALstring s = host().Call<REALstring>(reader, declaration, index);
    if (!s) return "";
    host().Adopt(s);
    if (encoding) *encoding = host().Encoding(s);
    return host().Bytes(s);
  }
  RBInteger Count(REALobject reader) { return host().Call<RBInteger>(reader, kTextCount); }
};

TEST_F(ReaderMetadataTest, Latin1TextArrivesAsUTF8AndITXtStaysUTF8) {
  std::string png = PatternPNG(4, 2, false);
  png = Insert(png, "IDAT", Text("Caf\xe9", "cr\xe8me br\xfbl\xe9"));
  png = Insert(png, "IDAT",
               Chunk("iTXt", std::string("Title\0\0\0de\0Titel\0", 17) + "Gr\xc3\xbc\xc3\x9f"
                                                                         "e"));
  REALobject reader = Applied(png);
  ASSERT_EQ(Count(reader), 2);
  RBEncoding encoding = 0;
  EXPECT_EQ(Get(reader, kTextKey, 0, &encoding), "Caf\xc3\xa9");
  EXPECT_EQ(encoding, kEncodingUTF8);
  EXPECT_EQ(Get(reader, kTextValue, 0, &encoding), "cr\xc3\xa8me br\xc3\xbbl\xc3\xa9");
  EXPECT_EQ(encoding, kEncodingUTF8);
  EXPECT_EQ(Get(reader, kTextLanguage, 0), "");
  EXPECT_EQ(Get(reader, kTextKey, 1), "Title");
  EXPECT_EQ(Get(reader, kTextValue, 1, &encoding),
            "Gr\xc3\xbc\xc3\x9f"
            "e");
  EXPECT_EQ(encoding, kEncodingUTF8);
  EXPECT_EQ(Get(reader, kTextLanguage, 1), "de");
}

// Chunks after the image data are read once every row is out, by pictures
// and by rows alike.
using ReaderMetadataEvents = BothAttachments<ReaderMetadataTest>;

TEST_P(ReaderMetadataEvents, TextAfterTheImageJoinsOnceTheRowsAreRead) {
  std::string png =
      Insert(Insert(PatternPNG(5, 3, true), "IDAT", Text("Before", "1")), "IEND", Text("After", "2"));
  png = Insert(png, "IEND", Chunk("tIME", std::string("\x07\xE6\x0C\x18\x0A\x0B\x0C", 7)));
  for (bool rows : {false, true}) {
    SCOPED_TRACE(rows ? "rows" : "picture");
    REALobject reader = Applied(png);
    EXPECT_EQ(Count(reader), 1);
    EXPECT_EQ(host().Call<REALstring>(reader, kReadTime), nullptr);
    if (rows) {
      EXPECT_EQ(ReadAllRows(reader, 5, 3, 1), PatternImage(5, 3, true));
    } else {
      ASSERT_TRUE(ReadPicture(reader));
    }
    ASSERT_EQ(Count(reader), 2);
    EXPECT_EQ(Get(reader, kTextKey, 1), "After");
    EXPECT_EQ(Get(reader, kTextValue, 1), "2");
    REALstring time = host().Adopt(host().Call<REALstring>(reader, kReadTime));
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(host().Bytes(time), "2022-12-24T10:11:12Z");
    EXPECT_TRUE(host().Events(reader).empty());
  }
}

INSTANTIATE_BOTH_ATTACHMENTS(ReaderMetadataEvents);

TEST_F(ReaderMetadataTest, ResolutionInMetresReachesThePictures) {
  const std::string phys = Chunk("pHYs", BigEndian32(11811) + BigEndian32(2835) + std::string(1, '\1'));
  const std::string png = Insert(PatternPNG(3, 3, true), "IDAT", phys);
  REALobject reader = Applied(png);
  ASSERT_TRUE(ReadPicture(reader));
  REALpicture pict = host().Get(reader, kPict);
  EXPECT_NEAR(host().HorizontalResolution(pict), 300.0, 0.01);
  EXPECT_NEAR(host().VerticalResolution(pict), 72.0, 0.01);
  EXPECT_NEAR(host().HorizontalResolution(host().Get(reader, kMask)), 300.0, 0.01);

  // The one-call loaders as well; the combined picture carries it too.
  REALstring data = host().NewString(png, kEncodingNone);
  REALpicture combined =
      host().Adopt(host().CallGlobal<REALpicture>(pngzux::global::kStringToPicture, data, 0.0f, false));
  REALobject loaded =
      host().Adopt(host().CallGlobal<REALobject>(pngzux::global::kStringToPNGPicture, data, 0.0f, false));
  host().Release(data);
  ASSERT_NE(combined, nullptr);
  ASSERT_NE(loaded, nullptr);
  EXPECT_NEAR(host().HorizontalResolution(combined), 300.0, 0.01);
  EXPECT_NEAR(host().HorizontalResolution(host().GetObject(loaded, "Pict")), 300.0, 0.01);
  // CombinePictureWithMask of the reader and of the loaded object as well:
  // the new picture takes its picture's resolution.
  for (REALpicture picture : {host().Adopt(host().Call<REALpicture>(reader, kCombine)),
                              host().Adopt(host().Call<REALpicture>(loaded, pngzux::picture::kCombine))}) {
    ASSERT_NE(picture, nullptr);
    EXPECT_NE(picture, pict);
    EXPECT_EQ(host().HorizontalResolution(picture), 300);
    EXPECT_EQ(host().VerticalResolution(picture), 72);
  }
}

// The SDK's example sets a picture's resolution as an Integer: whole dots
// per inch. A host whose pictures refuse the Integer takes a Double, which
// keeps the fraction (5906 per metre is 150.01 dpi), and the combined
// picture copies it the same way.
class ResolutionHostTest : public ReaderMetadataTest, public ::testing::WithParamInterface<bool> {
 protected:
  standin::HostOptions HostOptions() override {
    standin::HostOptions options = ReaderMetadataTest::HostOptions();
    options.doubleResolution = GetParam();
    return options;
  }
};

TEST_P(ResolutionHostTest, IntegerFirstThenDoubleKeepingTheFraction) {
  const bool doubles = GetParam();
  const std::string phys = Chunk("pHYs", BigEndian32(5906) + BigEndian32(2835) + std::string(1, '\1'));
  const std::string png = Insert(PatternPNG(3, 3, true), "IDAT", phys);
  REALobject reader = Applied(png);
  ASSERT_TRUE(ReadPicture(reader));
  REALpicture combined = host().Adopt(host().Call<REALpicture>(reader, kCombine));
  ASSERT_NE(combined, nullptr);
  for (REALpicture picture : {host().Get(reader, kPict), host().Get(reader, kMask), combined}) {
    if (doubles) {
      EXPECT_NEAR(host().HorizontalResolution(picture), 5906 * 0.0254, 1e-9);
      EXPECT_NEAR(host().VerticalResolution(picture), 2835 * 0.0254, 1e-9);
    } else {
      EXPECT_EQ(host().HorizontalResolution(picture), 150.0);
      EXPECT_EQ(host().VerticalResolution(picture), 72.0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Hosts, ResolutionHostTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return std::string(p.param ? "DoublePictures" : "IntegerPictures");
                         });

// bKGD depends on the colour type: one 2-byte sample for grey, three for RGB, a single index byte
// for a palette. The expected colour is 0xRRGGBB at 8 bits a channel: a 4-bit 5 scales to 5 * 17 =
// 0x55, 16-bit samples keep the high byte (0x1234 gives 0x12), and palette index 1 is looked up as
// 200, 100, 50 = 0xC86432.
TEST_F(ReaderMetadataTest, BackgroundOfEveryColourType) {
  struct Case {
    const char* name;
    pngtest::EncodeOptions format;
    std::string bkgd;
    RBColor expected;
  };
  pngtest::EncodeOptions palette = Format(2, 2, 3, 8);
  palette.palette = {{1, 2, 3}, {200, 100, 50}};
  const Case cases[] = {
      {"grey1", Format(2, 2, 0, 1), std::string("\0\1", 2), 0xFFFFFF},
      {"grey4", Format(2, 2, 0, 4), std::string("\0\5", 2), 0x555555},
      {"grey16", Format(2, 2, 0, 16), std::string("\x12\x34", 2), 0x121212},
      {"greyAlpha8", Format(2, 2, 4, 8), std::string("\0\x80", 2), 0x808080},
      {"rgb8", Format(2, 2, 2, 8), std::string("\0\x10\0\x20\0\x30", 6), 0x102030},
      {"rgba16", Format(2, 2, 6, 16), std::string("\xAB\xCD\x01\x02\xFF\xFF", 6), 0xAB01FF},
      {"palette", palette, std::string("\1", 1), 0xC86432},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string png = MakePNG(c.format, [&](uint32_t, uint32_t) {
      // At 16 bits a sample, one pixel takes two bytes per channel, so half its size is the number
      // of samples wanted: 6 / 2 = 3 for RGB. All samples are zero, so the background cannot be
      // mistaken for a pixel's colour.
      return std::vector<uint16_t>(static_cast<size_t>(pngtest::RowSize(1, c.format.colorType, 16) / 2), 0);
    });
    ASSERT_FALSE(png.empty());
    REALobject reader = Applied(Insert(png, "IDAT", Chunk("bKGD", c.bkgd)));
    RBColor color = 0;
    EXPECT_TRUE(host().Call<bool>(reader, kReadBackground, &color));
    EXPECT_EQ(color, c.expected);
  }
}

TEST_F(ReaderMetadataTest, GammaIsZeroWithoutAChunk) {
  EXPECT_EQ(host().Call<double>(Applied(PatternPNG(2, 2, false)), kFileGamma), 0.0);
  pngtest::EncodeOptions format = Format(2, 2, 2, 8);
  format.hasGamma = true;
  format.fileGamma = 1 / 2.2;
  std::string png = MakePNG(format, [](uint32_t, uint32_t) { return std::vector<uint16_t>{1, 2, 3}; });
  // gAMA stores the value times 100000 as an integer, so 1 / 2.2 = 0.4545454... is written as
  // 45455. The tolerance is tight enough to expect that rounded value and not the original
  // fraction.
  EXPECT_NEAR(host().Call<double>(Applied(png), kFileGamma), 0.45455, 1e-6);
}

// 8-bit samples widen to 16 (v * 257); alpha-only rows take the high byte.
TEST_F(ReaderMetadataTest, Keep16BitWidensEightBitRows) {
  const std::string png = PatternPNG(3, 2, true);
  REALobject reader = NewReader();
  ASSERT_TRUE(OpenData(reader, png));
  // Set between opening the data and ApplyOptions, so that it is in force when the row format is
  // settled: 3 pixels * 4 channels * 2 bytes = 24.
  host().Set(reader, kKeep16Bit, true);
  ASSERT_TRUE(Apply(reader, -1.0));
  ASSERT_EQ(RowBytes(reader), 24);
  std::vector<uint8_t> row = ReadRowInto(reader, kReadRow, 24);
  ASSERT_EQ(row.size(), 24u);
  for (uint32_t x = 0; x < 3; ++x) {
    RGBA p = Pattern(x, 0);
    // v * 257 puts v in both bytes (7 becomes 0x0707), so this comparison holds in either byte
    // order.
    const uint8_t expected[] = {p.red, p.red, p.green, p.green, p.blue, p.blue, p.alpha, p.alpha};
    EXPECT_TRUE(std::equal(expected, expected + 8, row.begin() + 8 * x)) << "pixel " << x;
  }
  // The call above took row 0, so this one delivers row 1. Only the first three bytes matter here,
  // one alpha byte per pixel, although the block has room for a full row.
  std::vector<uint8_t> alpha = ReadRowInto(reader, kReadRowAlphaOnly, 24);
  ASSERT_EQ(alpha.size(), 24u);
  for (uint32_t x = 0; x < 3; ++x) EXPECT_EQ(alpha[x], Pattern(x, 1).alpha);
  // Too small a block for a 16-bit row is refused.
  EXPECT_TRUE(ReadRowInto(Applied(png), kReadRow, 11).empty());
}

// Limits are inclusive: a 20 pixel wide image loads with MaxWidth 20 and fails with 19. Each case
// changes one limit and leaves the others at their defaults, so an error can only come from that
// one.
TEST_F(ReaderMetadataTest, LimitsJustBelowAndJustAbove) {
  REALobject defaults = NewReader();
  EXPECT_EQ(host().Get(defaults, kMaxWidth), 1000000);
  EXPECT_EQ(host().Get(defaults, kMaxHeight), 1000000);
  EXPECT_EQ(host().Get(defaults, kMaxChunkBytes), 8000000);
  // No limit is PNG's own, which also bounds inflated text.
  host().Set(defaults, kMaxChunkBytes, RBInteger(0));
  EXPECT_EQ(host().Get(defaults, kMaxChunkBytes), 2147483647);

  const std::string png = Insert(PatternPNG(20, 10, false), "IDAT", Text("Comment", std::string(92, 'x')));
  struct Case {
    const char* property;
    RBInteger value;
    const char* error;  // "" when the image loads
  };
  const Case cases[] = {
      {"MaxWidth", 20, ""},
      {"MaxWidth", 19, "Image width exceeds user limit in IHDR"},
      {"MaxHeight", 10, ""},
      {"MaxHeight", 9, "Image height exceeds user limit in IHDR"},
      {"MaxChunkBytes", 100, ""},  // "Comment", NUL and 92 bytes
      {"MaxChunkBytes", 99, "tEXt: chunk data is too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.property) + " " + std::to_string(c.value));
    REALobject reader = NewReader();
    host().SetInteger(reader, c.property, c.value);
    EXPECT_EQ(host().GetInteger(reader, c.property), c.value);
    // Opening succeeds even when a limit is too low; the refusal comes from ApplyOptions, which
    // reads the header and the chunks before the image data.
    ASSERT_TRUE(OpenData(reader, png));
    const bool loads = std::string(c.error).empty();
    EXPECT_EQ(Apply(reader), loads);
    if (loads) {
      EXPECT_TRUE(ReadPicture(reader));
      EXPECT_EQ(Count(reader), 1);
      EXPECT_TRUE(Messages(reader, "Error").empty());
    } else {
      // The whole list is compared, so the error must be raised exactly once, with no second
      // message following it.
      EXPECT_EQ(Messages(reader, "Error"), std::vector<std::string>{c.error});
      // After a failed ApplyOptions the reader has no image to give, and ReadPicture reports that
      // by its result.
      EXPECT_FALSE(ReadPicture(reader));
    }
  }
  // Negative values leave the limit alone.
  host().SetInteger(defaults, "MaxWidth", -5);
  // Still the default from the top of the test, not -5 and not "no limit".
  EXPECT_EQ(host().Get(defaults, kMaxWidth), 1000000);
}

// Damaged ancillary chunks: libpng's warning, the chunk dropped, the rest
// (other chunks, the pixels) loaded.
TEST_F(ReaderMetadataTest, DamagedChunksWarnAndTheRestLoads) {
  struct Case {
    const char* name;
    std::string chunk;
    const char* warning;  // "": some warning; nullptr: libpng drops it silently
  };
  std::string badCRC = Chunk("eXIf", "MM\0*\0\0\0\x08");
  // The last byte of a chunk belongs to its CRC, so the flip leaves the type, length and data as
  // they were.
  badCRC[badCRC.size() - 1] ^= 0x55;
  // Each chunk breaks at a different point: the iTXt ends after its compression flag, the zTXt has
  // a valid keyword and method but no zlib stream behind them, and the tIME has 0x0D, 13, as its
  // month.
  const Case cases[] = {
      {"iTXt cut short", Chunk("iTXt", std::string("Key\0\0", 5)), ""},
      {"zTXt that does not inflate", Chunk("zTXt", std::string("Key\0\0garbage", 12)), ""},
      {"tIME in month 13", Chunk("tIME", std::string("\x07\xE6\x0D\x01\x00\x00\x00", 7)),
       "Ignoring invalid time value"},
      {"eXIf with a bad CRC", badCRC, "eXIf: CRC error"},
      {"eXIf without byte order", Chunk("eXIf", "XX\0*\0\0\0\x08"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The good text goes in ahead of the damaged chunk. A count of 1 at the end then shows both
    // that it was kept and that a damaged text chunk added no entry.
    std::string png = Insert(PatternPNG(4, 4, false), "IDAT", Text("Good", "kept"));
    png = Insert(png, "IDAT", c.chunk);
    REALobject reader = Applied(png);
    EXPECT_TRUE(ReadPicture(reader));
    EXPECT_EQ(PictureImage(reader), PatternImage(4, 4, false));
    EXPECT_TRUE(Messages(reader, "Error").empty());
    std::vector<std::string> warnings = Messages(reader, "Warning");
    if (c.warning) {
      // Stops here on an empty list, since the next check reads its first element.
      ASSERT_FALSE(warnings.empty());
      if (*c.warning) {
        EXPECT_EQ(warnings[0], c.warning);
      }
    }
    EXPECT_EQ(Count(reader), 1);
    EXPECT_EQ(Get(reader, kTextValue, 0), "kept");
    // No case holds a valid tIME or eXIf, so both must read as null: a rejected chunk may not
    // leave a partly filled value behind.
    EXPECT_EQ(host().Call<REALstring>(reader, kReadTime), nullptr);
    EXPECT_EQ(host().Call<REALstring>(reader, kReadExif), nullptr);
  }
}

// An eXIf chunk in a file whose image data is cut short: the chunk is there
// after ApplyOptions, the decode fails with libpng's error, nothing leaks.
TEST_F(ReaderMetadataTest, ExifInABrokenFile) {
  std::string png =
      Insert(PatternPNG(16, 16, true), "IDAT", Chunk("eXIf", std::string("II*\0\x08\0\0\0", 8)));
  png = png.substr(0, png.size() - 40);
  REALobject reader = Applied(png);
  REALstring exif = host().Adopt(host().Call<REALstring>(reader, kReadExif));
  ASSERT_NE(exif, nullptr);
  EXPECT_EQ(host().Bytes(exif), std::string("II*\0\x08\0\0\0", 8));
  EXPECT_FALSE(ReadPicture(reader));
  EXPECT_FALSE(Messages(reader, "Error").empty());
  EXPECT_EQ(Count(reader), 0);  // libpng's state is spent: nothing more is read
}

TEST_F(ReaderMetadataTest, NothingBeforeApplyOptions) {
  REALobject reader = NewReader();
  ASSERT_TRUE(OpenData(reader, Insert(PatternPNG(2, 2, false), "IDAT", Text("Key", "value"))));
  EXPECT_EQ(Count(reader), 0);
  // Starts at 1 so that the zero checked below proves the call cleared it, even though it returned
  // false.
  RBColor color = 1;
  EXPECT_FALSE(host().Call<bool>(reader, kReadBackground, &color));
  EXPECT_EQ(color, 0u);
  EXPECT_EQ(host().Call<REALstring>(reader, kReadTime), nullptr);
  ASSERT_TRUE(Apply(reader));
  // The same reader now has the text: it is ApplyOptions that reads the chunks, not OpenData.
  EXPECT_EQ(Count(reader), 1);
}

// One budget for the texts, EXIF and profile of a whole file: a text that
// does not fit what is left is dropped with one Warning, and every text
// after it with it (even small ones, before or after the image data); EXIF
// or a profile that does not fit fails the read with an Error naming it.
TEST_F(ReaderMetadataTest, MetadataBudgetAcrossTheFile) {
  const std::string exif = Chunk("eXIf", std::string("MM\0*\0\0\0\x08", 8));
  struct Case {
    const char* name;
    RBInteger budget;               // -1: the default
    std::string before, after;      // chunks before the image data and after it
    std::vector<std::string> kept;  // keywords, in file order
    const char* warning;            // the budget's Warning, or nullptr
    const char* error;              // the Error that ends ApplyOptions, or nullptr
  };
  const Case cases[] = {
      {"all fit the default",
       -1,
       Text("A", "1") + CompressedText("B", std::string(5000, 'b')),
       Text("C", "3"),
       {"A", "B", "C"},
       nullptr,
       nullptr},
      {"a text too long for what is left",
       1000,
       Text("A", std::string(100, 'a')) + Text("B", std::string(600, 'b')) + Text("C", "c"),
       Text("D", "d"),
       {"A"},
       "tEXt: past MaxMetadataBytes; dropped with every later text",
       nullptr},
      {"a compressed text inflating past what is left",
       200000,
       Text("A", "a") + CompressedText("B", std::string(150000, 'b')) + Text("C", "c"),
       "",
       {"A"},
       "zTXt: past MaxMetadataBytes; dropped with every later text",
       nullptr},
      {"past the budget after the image data",
       1000,
       Text("A", "a"),
       Text("B", std::string(600, 'b')) + Text("C", "c"),
       {"A"},
       "tEXt: past MaxMetadataBytes; dropped with every later text",
       nullptr},
      {"no budget keeps no text",
       0,
       Text("A", "a"),
       "",
       {},
       "tEXt: past MaxMetadataBytes; dropped with every later text",
       nullptr},
      {"EXIF past the budget", 10, exif, "", {}, nullptr, "eXIf: past MaxMetadataBytes"},
      {"a profile past the budget",
       200,
       Profile(pngtest::SmallIccProfile()),
       "",
       {},
       nullptr,
       "iCCP: past MaxMetadataBytes"},
      {"a profile inflating past what is left",
       400,
       Profile(pngtest::SmallIccProfile()),
       "",
       {},
       nullptr,
       "iCCP: past MaxMetadataBytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string png = Insert(PatternPNG(4, 3, false), "IDAT", c.before);
    if (!c.after.empty()) png = Insert(png, "IEND", c.after);
    REALobject reader = NewReader();
    if (c.budget >= 0) host().Set(reader, kMaxMetadataBytes, c.budget);
    ASSERT_TRUE(OpenData(reader, png));
    EXPECT_EQ(Apply(reader), c.error == nullptr);
    if (c.error) {
      EXPECT_EQ(Messages(reader, "Error"), std::vector<std::string>{c.error});
      continue;
    }
    ASSERT_TRUE(ReadPicture(reader));
    EXPECT_EQ(PictureImage(reader), PatternImage(4, 3, false));
    std::vector<std::string> keys;
    for (RBInteger i = 0; i < Count(reader); ++i) keys.push_back(Get(reader, kTextKey, i));
    EXPECT_EQ(keys, c.kept);
    std::vector<std::string> budget;
    for (const std::string& w : Messages(reader, "Warning"))
      if (w.find("MaxMetadataBytes") != std::string::npos) budget.push_back(w);
    EXPECT_EQ(budget, c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
    EXPECT_TRUE(Messages(reader, "Error").empty());
  }
}

TEST_F(ReaderMetadataTest, MaxMetadataBytesReadsBackAndIgnoresNegatives) {
  REALobject reader = NewReader();
  EXPECT_EQ(host().Get(reader, kMaxMetadataBytes), RBInteger(64) << 20);
  host().Set(reader, kMaxMetadataBytes, RBInteger(12345));
  EXPECT_EQ(host().Get(reader, kMaxMetadataBytes), 12345);
  host().Set(reader, kMaxMetadataBytes, RBInteger(-1));
  EXPECT_EQ(host().Get(reader, kMaxMetadataBytes), 12345);
  // MaxChunkBytes still bounds one chunk, whatever the budget.
  host().Set(reader, kMaxChunkBytes, RBInteger(50));
  ASSERT_TRUE(OpenData(reader, Insert(PatternPNG(2, 2, false), "IDAT", Text("Key", std::string(60, 'v')))));
  EXPECT_FALSE(Apply(reader));
  EXPECT_EQ(Messages(reader, "Error"), std::vector<std::string>{"tEXt: chunk data is too large"});
}
