// Text, EXIF, time and background written by PNGWriterZUX, read back from
// the bytes and through the reader; refused keywords; rows of 16 bits (and
// of fewer than 8) for every colour type that takes them.
#include <algorithm>
#include <functional>

#include "png_chunks.h"
#include "writer_fixture.h"

using namespace writertest;
namespace reader = pngzux::reader;

namespace {

// Copies the chunk's bytes one for one, zero bytes included, with no decoding. That is why the
// same helper also serves for the UTF-8 payload of iTXt: expected values are compared as raw
// bytes.
std::string Latin1Text(const pngtest::Chunk& chunk) {
  return std::string(chunk.data.begin(), chunk.data.end());
}

// The chunk types in file order.
std::vector<std::string> Types(const std::string& png) {
  std::vector<std::string> types;
  for (const pngtest::Chunk& c : pngtest::Chunks(png)) types.push_back(c.type);
  return types;
}

// Gives types.size() when the type is absent. The keyword test relies on this to show that a file
// has no tEXt chunk, and an ordering check must allow for it, since a missing type counts as
// coming after everything else.
size_t IndexOf(const std::vector<std::string>& types, const std::string& type) {
  return static_cast<size_t>(std::find(types.begin(), types.end(), type) - types.begin());
}

// An image of 16 bits a sample: Pattern's bytes, two per sample.
Image Wide(int type, uint32_t width, uint32_t height) {
  // Doubling the width makes Pattern fill rows of twice the length, and the true width is put back
  // afterwards so that the header describes 16-bit pixels. For type 2 and width 9, 18 pixels of 3
  // bytes give 54 bytes, which is 9 pixels of 6.
  Image image = Pattern(type, width * 2, height);
  image.width = width;
  return image;
}

}  // namespace

class WriterChunksTest : public WriterTest {
 protected:
  // Both strings are tagged UTF-8 whatever bytes they hold, so a test can pass malformed sequences
  // and have the writer judge them. The result is the writer's own; callers decide whether true or
  // false is expected.
  bool AddText(REALobject w, const std::string& key, const std::string& value, bool compress = false) {
    return host().Call<bool>(w, kAddText, String(key, kEncodingUTF8), String(value, kEncodingUTF8), compress);
  }

  // A reader over png with the options applied (no gamma correction).
  REALobject Reader(const std::string& png) {
    // The checks are EXPECT rather than ASSERT because a gtest ASSERT returns without a value and
    // so cannot be used in a function that returns an object. A failed open therefore still hands
    // back a reader, and the caller's own checks run on it.
    REALobject r = Keep(host().NewObject(reader::kClass));
    EXPECT_TRUE(host().Call<bool>(r, reader::kOpenData, String(png)));
    EXPECT_TRUE(host().Call<bool>(r, reader::kApplyOptions, -1.0, -1.0));
    return r;
  }
  std::string ReaderText(REALobject r, const pngzux::Method<REALstring(REALobject, RBInteger)>& m,
                         RBInteger i) {
    // A null string from the reader becomes "", so a missing entry shows up as a failed comparison
    // with the expected text instead of a null being passed on to Bytes.
    REALstring s = host().Call(r, m, i);
    return s ? host().Bytes(Keep(s)) : "";
  }
};

// Latin-1 text goes into tEXt (zTXt compressed), anything else into iTXt;
// the reader gives every one back as it was added, in order.
using WriterMetadataChunksEvents = BothAttachments<WriterChunksTest>;

TEST_P(WriterMetadataChunksEvents, TextChunksByEncodingAndRoundTrip) {
  REALobject w = NewWriter();
  const std::string png = WriteImage(w, Pattern(2, 3, 2), false, [&] {
    EXPECT_TRUE(AddText(w, "Title", "Caf\xc3\xa9"));                  // Latin-1: é
    EXPECT_TRUE(AddText(w, "Comment", std::string(300, 'z'), true));  // compressed
    EXPECT_TRUE(AddText(w, "Author", "\xe5\xbc\xa0\xe4\xb8\x89"));    // not Latin-1
    EXPECT_TRUE(AddText(w, "Description", "\xce\xa9 \xe2\x82\xac", true));
  });
  EXPECT_TRUE(EventTexts(w).empty());
  std::vector<pngtest::Chunk> texts;
  for (const pngtest::Chunk& c : pngtest::Chunks(png))
    if (c.type == "tEXt" || c.type == "zTXt" || c.type == "iTXt") texts.push_back(c);
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0].type, "tEXt");
  // The length is given because the literal holds a zero byte, at which the plain constructor
  // would stop: 5 bytes of keyword, 1 separator and 4 of text make 10. The é is the single byte E9
  // here, though it was passed in as the two bytes C3 A9.
  EXPECT_EQ(Latin1Text(texts[0]), std::string("Title\0Caf\xe9", 10));
  EXPECT_EQ(texts[1].type, "zTXt");
  // The 300 letters must really have been deflated: keyword, separator and method byte take 9
  // bytes, which leaves at most 90 for the compressed text.
  EXPECT_LT(texts[1].data.size(), 100u);
  EXPECT_EQ(texts[2].type, "iTXt");
  // Five zero bytes follow the keyword: its terminator, the compression flag, the compression
  // method, and the ends of an empty language tag and an empty translated keyword. With 6 bytes of
  // keyword and 6 of UTF-8 text that makes 17.
  EXPECT_EQ(Latin1Text(texts[2]), std::string("Author\0\0\0\0\0\xe5\xbc\xa0\xe4\xb8\x89", 17));
  EXPECT_EQ(texts[3].type, "iTXt");
  EXPECT_EQ(texts[3].data[12], 1);  // compression flag after "Description\0"

  REALobject r = Reader(png);
  // The count is right without ReadPicture because these texts stand ahead of the image data. It
  // is an ASSERT so that the loop below does not ask for indexes that do not exist.
  ASSERT_EQ(host().Call(r, reader::kTextCount), 4);
  const char* keys[] = {"Title", "Comment", "Author", "Description"};
  const std::string values[] = {"Caf\xc3\xa9", std::string(300, 'z'), "\xe5\xbc\xa0\xe4\xb8\x89",
                                "\xce\xa9 \xe2\x82\xac"};
  for (RBInteger i = 0; i < 4; ++i) {
    EXPECT_EQ(ReaderText(r, reader::kTextKey, i), keys[i]);
    EXPECT_EQ(ReaderText(r, reader::kTextValue, i), values[i]);
  }
}

// Before WriteInfo text goes before the image data; after it, until
// WriteEnd, after the image data.
TEST_F(WriterChunksTest, TextAddedAfterWriteInfoFollowsTheImageData) {
  REALobject w = NewWriter();
  Image image = Pattern(6, 4, 4);
  ASSERT_TRUE(OpenMemory(w));
  SetSize(w, image);
  ASSERT_TRUE(SetRows(w, image.rows));
  ASSERT_TRUE(SetHeader(w));
  ASSERT_TRUE(AddText(w, "Before", "1"));
  ASSERT_TRUE(WriteInfo(w));
  // WriteInfo has already sent the leading chunks, so this text is held back although no row has
  // been written yet. It must end up behind the image data together with "After".
  ASSERT_TRUE(AddText(w, "Between", "2"));
  ASSERT_TRUE(WriteRows(w));
  ASSERT_TRUE(AddText(w, "After", "3"));
  ASSERT_TRUE(WriteEnd(w));
  EXPECT_FALSE(AddText(w, "Late", "4"));  // the image has ended
  const std::string png = Finish(w);
  const std::vector<std::string> types = Types(png);
  EXPECT_EQ(std::count(types.begin(), types.end(), "tEXt"), 3);
  EXPECT_LT(IndexOf(types, "tEXt"), IndexOf(types, "IDAT"));
  // IEND is the last chunk, so the two places before it must hold "Between" and "After". With
  // three tEXt chunks in total and the first one ahead of IDAT, the position of each is settled.
  EXPECT_EQ(types[types.size() - 2], "tEXt");
  EXPECT_EQ(types[types.size() - 3], "tEXt");
  EXPECT_TRUE(pngtest::DecodePng(png).ok);

  REALobject r = Reader(png);
  // Opening the data parses no further than the start of the image, so only "Before" is known.
  // ReadPicture runs through to the end of the file, and the count then rises to 3, with the texts
  // in file order.
  EXPECT_EQ(host().Call(r, reader::kTextCount), 1);
  ASSERT_TRUE(host().Call(r, reader::kReadPicture));
  ASSERT_EQ(host().Call(r, reader::kTextCount), 3);
  EXPECT_EQ(ReaderText(r, reader::kTextKey, 2), "After");
}

TEST_P(WriterMetadataChunksEvents, KeywordsTheStandardRefuses) {
  struct Case {
    const char* name;
    // These are std::string and not char pointers because one value has a zero byte in its middle,
    // which must reach the writer with its full length.
    std::string key, value;
    const char* error;
  };
  // The no-break space literal is split in two because a hex escape takes in every hex digit after
  // it, so a B right behind \xa0 would become part of the number. ED A0 80 would decode to the
  // surrogate U+D800, and E6 97 is a three-byte character without its last byte.
  const Case cases[] = {
      {"empty", "", "v", "Keyword is empty"},
      {"80 bytes", std::string(80, 'k'), "v", "Keyword is longer than 79 bytes"},
      {"not Latin-1", "\xd0\x9a\xd0\xbb\xd1\x8e\xd1\x87", "v", "Keyword is not Latin-1"},
      {"leading space", " Title", "v", "Keyword begins or ends with a space"},
      {"trailing space", "Title ", "v", "Keyword begins or ends with a space"},
      {"two spaces", "A  B", "v", "Keyword has consecutive spaces"},
      {"control character", "Tab\tKey", "v", "Keyword has a character that is not printable Latin-1"},
      {"no-break space",
       "A\xc2\xa0"
       "B",
       "v", "Keyword has a character that is not printable Latin-1"},
      {"NUL in the text", "Title", std::string("a\0b", 3), "Text holds a NUL character"},
      // Written into iTXt as they were, bytes no reader could decode.
      {"text not UTF-8", "Title", "caf\xe9 \xff", "Text is not valid UTF-8"},
      {"text with a surrogate", "Title", "\xed\xa0\x80", "Text is not valid UTF-8"},
      {"text cut in a character", "Title", "\xe6\x97", "Text is not valid UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    REALobject w = NewWriter();
    // The text is refused on a new writer, before there is a header or a destination, so the check
    // does not depend on the state of the image. One event exactly must come of it, and the same
    // writer is then used for a whole image.
    EXPECT_FALSE(AddText(w, c.key, c.value));
    EXPECT_EQ(EventTexts(w), std::vector<std::string>{std::string("Error: ") + c.error});
    // The writer goes on: the image is complete and carries no text.
    const std::string png = WriteImage(w, Pattern(0, 2, 2));
    EXPECT_TRUE(pngtest::DecodePng(png).ok);
    EXPECT_EQ(IndexOf(Types(png), "tEXt"), Types(png).size());
  }
  // 79 bytes and Latin-1 letters are fine.
  REALobject w = NewWriter();
  // This is the upper limit from the accepted side; the table above has 80 bytes from the refused
  // side.
  EXPECT_TRUE(AddText(w, std::string(79, 'k'), "v"));
  // Ü takes two bytes in UTF-8 but is one Latin-1 character, so it passes. The literal is split
  // because the b after the escape is a hex digit and would be read as part of it.
  EXPECT_TRUE(AddText(w,
                      "\xc3\x9c"
                      "bersicht",
                      "v"));
  EXPECT_TRUE(EventTexts(w).empty());
}

TEST_P(WriterMetadataChunksEvents, ExifTimeAndBackgroundRoundTrip) {
  // A big-endian TIFF header: "MM", the number 42 (the asterisk), the offset 8 of the first
  // directory, and there a two-byte entry count of 0. The length is explicit because of the zero
  // bytes.
  const std::string exif("MM\0*\0\0\0\x08\0\0", 10);
  REALobject w = NewWriter();
  const std::string png = WriteImage(w, Pattern(2, 2, 2), false, [&] {
    EXPECT_TRUE(host().Call(w, kSetExif, String(exif)));
    EXPECT_TRUE(host().Call(w, kSetTime, String("2022-12-24T10:11:12Z", kEncodingASCII)));
    EXPECT_TRUE(host().Call(w, kSetBackground, RGB(10, 20, 30)));
    EXPECT_TRUE(SetResolution(w, 3, 2, kResolutionUnknown));
  });
  EXPECT_TRUE(EventTexts(w).empty());
  pngtest::DecodedPng decoded = pngtest::DecodePng(png);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  ASSERT_NE(decoded.Find("eXIf"), nullptr);
  EXPECT_EQ(std::string(decoded.Find("eXIf")->data.begin(), decoded.Find("eXIf")->data.end()), exif);
  ASSERT_NE(decoded.Find("tIME"), nullptr);
  // The year takes two bytes, high byte first: 2022 is 0x07E6. Month, day, hour, minute and second
  // follow with one byte each.
  EXPECT_EQ(decoded.Find("tIME")->data, (std::vector<uint8_t>{0x07, 0xE6, 12, 24, 10, 11, 12}));
  ASSERT_NE(decoded.Find("bKGD"), nullptr);
  // For RGB images bKGD holds two bytes a sample even at 8 bits, so 10, 20 and 30 each have a zero
  // high byte.
  EXPECT_EQ(decoded.Find("bKGD")->data, (std::vector<uint8_t>{0, 10, 0, 20, 0, 30}));

  REALobject r = Reader(png);
  REALstring readExif = host().Call(r, reader::kReadExif);
  ASSERT_NE(readExif, nullptr);
  EXPECT_EQ(host().Bytes(Keep(readExif)), exif);
  REALstring time = host().Call(r, reader::kReadTime);
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(host().Bytes(Keep(time)), "2022-12-24T10:11:12Z");
  RBColor color = 0;
  EXPECT_TRUE(host().Call(r, reader::kReadBackground, &color));
  EXPECT_EQ(color, RGB(10, 20, 30));
  // unit starts at -1 because the expected value is 0. A call that left it untouched could not
  // pass by accident.
  RBInteger x = 0, y = 0, unit = -1;
  EXPECT_TRUE(host().Call(r, reader::kReadResolution, &x, &y, &unit));
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 2);
  EXPECT_EQ(unit, 0);
}

// ReadTime gives a year of five digits for tIME's years past 9999, and a
// 60th second: SetTime takes every form ReadTime gives.
TEST_P(WriterMetadataChunksEvents, EveryTimeReadTimeGivesIsOneSetTimeTakes) {
  struct Case {
    const char* text;
    std::vector<uint8_t> chunk;
  };
  // The first case is the top of every field: 65535 fills the two year bytes, and 60 is the leap
  // second tIME allows. 10000 is 0x2710, the first year with a fifth digit, and year 0 keeps its
  // four digits.
  const Case cases[] = {
      {"65535-12-31T23:59:60Z", {0xFF, 0xFF, 12, 31, 23, 59, 60}},
      {"10000-01-01T00:00:00Z", {0x27, 0x10, 1, 1, 0, 0, 0}},
      {"0000-01-01T00:00:00Z", {0, 0, 1, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    REALobject w = NewWriter();
    const std::string png = WriteImage(w, Pattern(0, 1, 1), false, [&] {
      EXPECT_TRUE(host().Call(w, kSetTime, String(c.text, kEncodingASCII)));
    });
    EXPECT_TRUE(EventTexts(w).empty());
    pngtest::DecodedPng decoded = pngtest::DecodePng(png);
    ASSERT_NE(decoded.Find("tIME"), nullptr);
    EXPECT_EQ(decoded.Find("tIME")->data, c.chunk);
    REALstring time = host().Call(Reader(png), reader::kReadTime);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(host().Bytes(Keep(time)), c.text);
  }
  // 65536 no longer fits the two year bytes, and the others have six digits and three. All of them
  // are reported as a matter of form, with the same Error as any malformed text.
  for (const char* text : {"65536-01-01T00:00:00Z", "123456-01-01T00:00:00Z", "999-01-01T00:00:00Z"}) {
    REALobject w = NewWriter();
    EXPECT_FALSE(host().Call(w, kSetTime, String(text, kEncodingASCII))) << text;
    EXPECT_EQ(EventTexts(w), std::vector<std::string>{"Error: Time is not of the form YYYY-MM-DDThh:mm:ssZ"});
  }
}

TEST_P(WriterMetadataChunksEvents, TimeTextAndValues) {
  REALobject w = NewWriter();
  // Two kinds of failure are told apart. A space in place of the T and a missing Z break the form
  // and give an Error; month 13 below has the right form but an impossible value and gives a
  // Warning. Both calls return false.
  EXPECT_FALSE(host().Call(w, kSetTime, String("2022-12-24 10:11:12", kEncodingASCII)));
  EXPECT_EQ(EventTexts(w), std::vector<std::string>{"Error: Time is not of the form YYYY-MM-DDThh:mm:ssZ"});
  host().ClearEvents(w);
  EXPECT_FALSE(host().Call(w, kSetTime, String("2022-13-01T00:00:00Z", kEncodingASCII)));
  EXPECT_EQ(EventTexts(w), std::vector<std::string>{"Warning: Ignoring invalid time value"});
  EXPECT_FALSE(host().Call(w, kSetTime, REALstring(nullptr)));
  host().ClearEvents(w);
  EXPECT_TRUE(host().Call(w, kSetTimeNow));
  const std::string png = WriteImage(w, Pattern(0, 1, 1));
  pngtest::DecodedPng decoded = pngtest::DecodePng(png);
  ASSERT_NE(decoded.Find("tIME"), nullptr);
  // The current time cannot be compared exactly, so the year is checked against a lower bound.
  // This needs a system clock that is set to 2024 or later.
  EXPECT_GE(pngtest::ReadUInt16(decoded.Find("tIME")->data, 0), 2024);
  EXPECT_EQ(decoded.CountOf("tIME"), 1u);
}

// The colour in the header's type and bit depth. WriteInfo makes the chunk
// for the header and palette it writes: a 16-bit header set after the
// background (it read back black), another type, a palette reordered by
// SetAlphaData, a palette without the colour (left out, with a Warning).
TEST_P(WriterMetadataChunksEvents, BackgroundInTheHeadersFormat) {
  // One row of the table. With change null the header is set once. Otherwise change alters the
  // properties or the palette after SetBackground, and the second SetHeader makes that the format
  // the chunk must follow.
  struct Case {
    const char* name;
    int type, depth;  // the header SetBackground sees
    RBColor color;
    std::vector<uint8_t> bkgd;               // empty: none
    std::function<void(REALobject)> change;  // then SetHeader again
    std::vector<std::string> events;
  };
  // Samples are scaled to the depth: at 16 bits 0x12 becomes 0x1212, at 1 bit 255 becomes 1. Grey
  // takes the luminance, and 0.299 x 255 gives 76 for pure red. "grey to RGB" expects 255, 0, 0
  // and not three times 76, so the colour itself has to be kept until WriteInfo, not the value
  // converted for the first header.
  const Case cases[] = {
      {"grey 8", 0, 8, RGB(77, 77, 77), {0, 77}, nullptr, {}},
      {"grey 16", 0, 16, RGB(1, 1, 1), {1, 1}, nullptr, {}},
      {"grey 1", 0, 1, RGB(255, 255, 255), {0, 1}, nullptr, {}},
      {"grey luminance", 4, 8, RGB(255, 0, 0), {0, 76}, nullptr, {}},
      {"rgb 16", 6, 16, RGB(0x12, 0x34, 0x56), {0x12, 0x12, 0x34, 0x34, 0x56, 0x56}, nullptr, {}},
      {"palette", 3, 8, RGB(0, 255, 0), {1}, nullptr, {}},
      {"RGB 8 to 16",
       2,
       8,
       RGB(255, 0, 0),
       {0xFF, 0xFF, 0, 0, 0, 0},
       [&](REALobject w) { host().Set(w, kBitDepth, 16); },
       {}},
      {"grey 16 to 8",
       0,
       16,
       RGB(255, 0, 0),
       {0, 76},
       [&](REALobject w) { host().Set(w, kBitDepth, 8); },
       {}},
      {"grey to RGB",
       0,
       8,
       RGB(255, 0, 0),
       {0, 255, 0, 0, 0, 0},
       [&](REALobject w) { host().Set(w, kType, 2); },
       {}},
      {"palette reordered",
       3,
       8,
       RGB(255, 0, 0),
       {1},
       [&](REALobject w) {
         // Red was entry 0 of the first palette. It is opaque here and green is transparent, and
         // entries are ordered by rising alpha, so green moves to 0 and red to 1, the index bKGD
         // must now hold. A failing ASSERT leaves just this lambda, not the test.
         ASSERT_TRUE(SetAlphaData(w, Integers({255, 0}), Colors({RGB(255, 0, 0), RGB(0, 255, 0)})));
         ASSERT_TRUE(SetPalette(w));
       },
       {}},
      {"palette without the colour",
       2,
       8,
       RGB(255, 0, 0),
       {},
       [&](REALobject w) {
         host().Set(w, kType, 3);
         ASSERT_TRUE(SetPaletteData(w, Colors({RGB(0, 0, 255)})));
         ASSERT_TRUE(SetPalette(w));
       },
       {"Warning: The background colour is not in the palette written: no bKGD chunk"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    REALobject w = NewWriter();
    ASSERT_TRUE(OpenMemory(w));
    host().Set(w, kWidth, 1);
    host().Set(w, kHeight, 1);
    host().Set(w, kType, c.type);
    host().Set(w, kBitDepth, c.depth);
    if (c.type == 3) {
      // The palette has to be there before SetBackground, which looks the colour up in it. Green
      // is entry 1, hence the {1} expected by the "palette" case.
      ASSERT_TRUE(SetPaletteData(w, Colors({RGB(255, 0, 0), RGB(0, 255, 0)})));
      ASSERT_TRUE(SetPalette(w));
    }
    ASSERT_TRUE(SetHeader(w));
    EXPECT_TRUE(host().Call(w, kSetBackground, c.color));
    if (c.change) {
      c.change(w);
      ASSERT_TRUE(SetHeader(w));
    }
    ASSERT_TRUE(WriteInfo(w));
    // Eight bytes are what the widest case needs, one RGBA pixel of 16 bits; for the narrower
    // formats the row is longer than required. Zeros are also a valid index in every palette used
    // here.
    WriteRow(w, Block(std::vector<uint8_t>(8, 0)));
    ASSERT_TRUE(WriteEnd(w));
    pngtest::DecodedPng decoded = pngtest::DecodePng(Finish(w));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    if (c.bkgd.empty()) {
      EXPECT_EQ(decoded.Find("bKGD"), nullptr);
    } else {
      ASSERT_NE(decoded.Find("bKGD"), nullptr);
      EXPECT_EQ(decoded.Find("bKGD")->data, c.bkgd);
    }
    EXPECT_EQ(EventTexts(w), c.events);
  }
  REALobject w = NewWriter();
  // Without a header there is no format to express the colour in, so the call is refused at once.
  // After the header is set, a colour that the palette lacks is likewise an Error at this point,
  // whereas a palette changed later gives the Warning in the table.
  EXPECT_FALSE(host().Call(w, kSetBackground, RGB(1, 2, 3)));
  EXPECT_EQ(EventTexts(w), std::vector<std::string>{"Error: The header must be set before the background"});
  host().ClearEvents(w);
  host().Set(w, kWidth, 1);
  host().Set(w, kHeight, 1);
  host().Set(w, kType, 3);
  ASSERT_TRUE(SetPaletteData(w, Colors({RGB(255, 0, 0)})));
  ASSERT_TRUE(SetHeader(w));
  EXPECT_FALSE(host().Call(w, kSetBackground, RGB(1, 2, 3)));
  EXPECT_EQ(EventTexts(w), std::vector<std::string>{"Error: The background colour is not in the palette"});
}

// BitDepth 16 for every colour type that has it, from SetRows (plain and
// Adam7) and from WriteRow; the file holds the rows' bytes unchanged.
TEST_P(WriterMetadataChunksEvents, SixteenBitRowsForEveryColourType) {
  for (int type : {0, 2, 4, 6}) {
    for (bool interlace : {false, true}) {
      SCOPED_TRACE("type " + std::to_string(type) + (interlace ? " Adam7" : ""));
      // 9 x 7 is not a multiple of Adam7's 8 x 8 cell, so the passes have rows of unequal length
      // and incomplete edges.
      const Image image = Wide(type, 9, 7);
      REALobject w = NewWriter();
      host().Set(w, kBitDepth, 16);
      const std::string png = WriteImage(w, image, interlace);
      EXPECT_TRUE(EventTexts(w).empty());
      pngtest::DecodedPng decoded = pngtest::DecodePng(png);
      ASSERT_TRUE(decoded.ok) << decoded.error;
      EXPECT_EQ(decoded.bitDepth, 16);
      EXPECT_EQ(decoded.colorType, type);
      EXPECT_EQ(decoded.rows, image.rows);
    }
    REALobject w = NewWriter();
    const Image image = Wide(type, 5, 3);
    ASSERT_TRUE(OpenMemory(w));
    SetSize(w, image);
    host().Set(w, kBitDepth, 16);
    ASSERT_TRUE(SetHeader(w));
    ASSERT_TRUE(WriteInfo(w));
    // Half a row is refused; whole rows go through.
    WriteRow(w, Block(std::vector<uint8_t>(image.rows[0].begin(),
                                           image.rows[0].begin() + image.rows[0].size() / 2)));
    // Half of a 16-bit row is just as long as a full 8-bit row: for type 0 and width 5 it is 5
    // bytes of 10. The refused row must not count as written, or the three whole rows that follow
    // would not match image.rows at the end.
    EXPECT_EQ(ErrorCount(w), 1u);
    for (const auto& row : image.rows) WriteRow(w, Block(row));
    ASSERT_TRUE(WriteEnd(w));
    EXPECT_EQ(pngtest::DecodePng(Finish(w)).rows, image.rows);
  }
}

TEST_P(WriterMetadataChunksEvents, PackedRowsAndRefusedDepths) {
  // Grey at 1, 2 and 4 bits and a 4-bit palette: rows packed as in the file.
  for (int depth : {1, 2, 4}) {
    SCOPED_TRACE(depth);
    Image image;
    image.type = 0;
    image.width = 11;
    for (int y = 0; y < 3; ++y)
      image.rows.push_back(std::vector<uint8_t>((11 * depth + 7) / 8, uint8_t(0x5A + y)));
    // Clears the padding bits after the last pixel, whose value PNG leaves open, so that the rows
    // can be compared byte for byte. At depth 1, 11 bits leave 3 in the last byte and the mask is
    // 0xE0; at depth 2 it is 0xFC, at depth 4 0xF0. The outer % 8 makes the shift 0 when the last
    // byte is full.
    for (auto& row : image.rows) row.back() &= uint8_t(0xFF << ((8 - (11 * depth) % 8) % 8));
    REALobject w = NewWriter();
    host().Set(w, kBitDepth, depth);
    pngtest::DecodedPng decoded = pngtest::DecodePng(WriteImage(w, image));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.bitDepth, depth);
    EXPECT_EQ(decoded.rows, image.rows);
  }
  // A 2-bit palette of four colours.
  {
    Image image;
    image.type = 3;
    image.width = 7;
    // Seven pixels of 2 bits take 14 bits, or two bytes. 0x1B holds the indexes 0, 1, 2, 3 and
    // 0xE4 holds 3, 2, 1 and two padding bits. Subtracting multiples of 4 leaves that padding
    // zero.
    for (int y = 0; y < 2; ++y) image.rows.push_back({uint8_t(0x1B + y), uint8_t(0xE4 - y * 4)});
    REALobject w = NewWriter();
    host().Set(w, kBitDepth, 2);
    pngtest::DecodedPng decoded = pngtest::DecodePng(WriteImage(w, image, false, [&] {
      ASSERT_TRUE(SetPaletteData(w, Colors({RGB(0, 0, 0), RGB(1, 1, 1), RGB(2, 2, 2), RGB(3, 3, 3)})));
      ASSERT_TRUE(SetPalette(w));
    }));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.bitDepth, 2);
    EXPECT_EQ(decoded.rows, image.rows);
  }
  // A palette has no 16-bit form; libpng refuses the header.
  REALobject w = NewWriter();
  host().Set(w, kWidth, 1);
  host().Set(w, kHeight, 1);
  host().Set(w, kType, 3);
  host().Set(w, kBitDepth, 16);
  EXPECT_FALSE(SetHeader(w));
  EXPECT_GE(ErrorCount(w), 1u);
  // Pictures give 8-bit rows: at BitDepth 16 they are too short.
  REALobject p = NewWriter();
  ASSERT_TRUE(OpenMemory(p));
  ASSERT_TRUE(host().Call(p, kSetRGBPicture, Keep(host().NewPicture(3, 3)), REALpicture(nullptr)));
  // BitDepth is changed after the picture is set and before SetHeader, so the header announces 16
  // bits. Three RGB pixels take 9 bytes at 8 bits but 18 at 16. The mismatch comes to light in
  // WriteRows, not in SetHeader or WriteInfo.
  host().Set(p, kBitDepth, 16);
  ASSERT_TRUE(SetHeader(p));
  ASSERT_TRUE(WriteInfo(p));
  EXPECT_FALSE(WriteRows(p));
  EXPECT_EQ(EventTexts(p), std::vector<std::string>{"Error: Row is shorter than the image row"});
}

// gtest runs the TEST_P bodies above only through an instantiation of their suite. The TEST_F
// tests on the plain fixture run once and do not depend on it.
INSTANTIATE_BOTH_ATTACHMENTS(WriterMetadataChunksEvents);

// A picture with every new chunk: the reader reports them all, and its
// picture carries the resolution.
TEST_F(WriterChunksTest, PictureRoundTripWithTextAndResolution) {
  REALpicture picture = Keep(host().NewPicture(4, 3));
  host().SetPixel(picture, 1, 1, {200, 100, 50});
  REALobject w = NewWriter();
  ASSERT_TRUE(OpenMemory(w));
  ASSERT_TRUE(host().Call(w, kSetRGBPicture, picture, REALpicture(nullptr)));
  ASSERT_TRUE(SetHeader(w));
  ASSERT_TRUE(SetResolution(w, 300, 150, kResolutionDPI));
  ASSERT_TRUE(AddText(w, "Software", "PNGZUX"));
  // A bare little-endian TIFF header of 8 bytes, whose directory offset points just past its end.
  // It has to come back byte for byte.
  ASSERT_TRUE(host().Call(w, kSetExif, String(std::string("II*\0\x08\0\0\0", 8))));
  ASSERT_TRUE(host().Call(w, kSetTime, String("1999-12-31T23:59:59Z", kEncodingASCII)));
  ASSERT_TRUE(host().Call(w, kSetBackground, RGB(9, 8, 7)));
  // The && chain stops at the first step that fails, so no later step runs on a writer in the
  // wrong state.
  ASSERT_TRUE(WriteInfo(w) && WriteRows(w) && WriteEnd(w));
  REALobject r = Reader(Finish(w));
  REALstring exif = host().Call(r, reader::kReadExif);
  ASSERT_NE(exif, nullptr);
  EXPECT_EQ(host().Bytes(Keep(exif)), std::string("II*\0\x08\0\0\0", 8));
  REALstring time = host().Call(r, reader::kReadTime);
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(host().Bytes(Keep(time)), "1999-12-31T23:59:59Z");
  RBColor color = 0;
  EXPECT_TRUE(host().Call(r, reader::kReadBackground, &color));
  EXPECT_EQ(color, RGB(9, 8, 7));
  ASSERT_TRUE(host().Call(r, reader::kReadPicture));
  // Pict is fetched after ReadPicture has succeeded. The file stores 300 dpi as 11811 per metre,
  // which converts back to 299.9994, so the reader has to round to get 300.
  REALpicture read = host().Get(r, reader::kPict);
  // Whole dots per inch, as the host's Picture holds them.
  EXPECT_EQ(host().HorizontalResolution(read), 300);
  EXPECT_EQ(host().VerticalResolution(read), 150);  // 5906 per metre: 150.01
  EXPECT_EQ(host().GetPixel(read, 1, 1).red, 200);
  EXPECT_EQ(ReaderText(r, reader::kTextValue, 0), "PNGZUX");
}
