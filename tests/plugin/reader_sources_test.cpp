// Opening sources: strings and files, which one libpng reads when several
// are given, what SourceData and SourceFile show, and input that is no PNG.
#include "reader_fixture.h"

using namespace readertest;

namespace {

// Both images have two rows and no alpha, and differ in width, so the width a reader reports tells
// which source libpng really used.
class ReaderSourceTest : public ReaderTest {
 protected:
  // Two images told apart by their width.
  std::string narrow = PatternPNG(3, 2, false);
  std::string wide = PatternPNG(7, 2, false);

  bool Open(REALobject reader, REALfolderItem file, const std::string* data) {
    REALstring s = data ? host().NewString(*data, kEncodingNone) : nullptr;
    bool ok = host().Call<bool>(reader, kOpen, file, s);
    // The test drops its reference right after the call, so a reader that will read the string
    // later must hold its own.
    if (s) host().Release(s);
    return ok;
  }

  // ApplyOptions and the first image row, as proof of what was read.
  RBInteger WidthRead(REALobject reader) {
    // Returns -1 when ApplyOptions fails, which matches neither image. On success both rows are
    // read and compared, which uses the reader up, so this comes last for a reader.
    if (!Apply(reader)) return -1;
    RBInteger width = host().GetInteger(reader, "Width");
    EXPECT_EQ(ReadAllRows(reader, width, 2, 1), PatternImage(width, 2, false));
    return width;
  }
};

using ReaderSourcesEvents = BothAttachments<ReaderSourceTest>;

TEST_P(ReaderSourcesEvents, OpenDataNeedsMoreThanTheSignature) {
  REALobject eight = NewReader();
  // Eight bytes are just the PNG signature. They are refused by the return value alone, without an
  // event, and leave no source for Apply.
  EXPECT_FALSE(OpenData(eight, narrow.substr(0, 8)));
  EXPECT_FALSE(Apply(eight));
  EXPECT_TRUE(host().Events(eight).empty());

  REALobject nine = NewReader();
  // One byte more is accepted as a source, so the fault only appears when libpng reads on in
  // Apply, and then as exactly one Error event.
  EXPECT_TRUE(OpenData(nine, narrow.substr(0, 9)));
  EXPECT_FALSE(Apply(nine));
  EXPECT_EQ(Messages(nine, "Error").size(), 1u);
}

TEST_F(ReaderSourceTest, SourceDataShowsTheLastStringGiven) {
  REALobject reader = NewReader();
  REALstring data = host().NewString(narrow, kEncodingNone);
  ASSERT_TRUE(host().Call<bool>(reader, kOpenData, data));
  // The property gives back the same string handle, not a copy.
  EXPECT_EQ(host().GetString(reader, "SourceData"), data);
  host().Release(data);  // the reader keeps it alive
  // A refused string is shown, while the earlier one stays libpng's source.
  REALstring tiny = host().NewString("tiny", kEncodingNone);
  EXPECT_FALSE(host().Call<bool>(reader, kOpenData, tiny));
  EXPECT_EQ(host().GetString(reader, "SourceData"), tiny);
  host().Release(tiny);
  EXPECT_FALSE(host().Call<bool>(reader, kOpenData, static_cast<REALstring>(nullptr)));
  EXPECT_EQ(host().GetString(reader, "SourceData"), nullptr);
  // SourceData and the string libpng reads are kept apart: after a refused string and a nil the
  // property is nil, yet the first string still decodes with width 3.
  EXPECT_EQ(WidthRead(reader), 3);
}

TEST_F(ReaderSourceTest, OpenPrefersTheString) {
  std::string path = TempFile("wide.png", wide);
  REALfolderItem file = host().NewFolderItem(path);

  REALobject both = NewReader();
  EXPECT_TRUE(Open(both, file, &narrow));
  EXPECT_NE(host().GetString(both, "SourceData"), nullptr);
  // SourceFile shows the file that was given even though the string is the one being read.
  EXPECT_EQ(host().GetObject(both, "SourceFile"), file);
  EXPECT_EQ(WidthRead(both), 3);

  REALobject stringOnly = NewReader();
  EXPECT_TRUE(Open(stringOnly, nullptr, &narrow));
  EXPECT_EQ(host().GetObject(stringOnly, "SourceFile"), nullptr);
  EXPECT_EQ(WidthRead(stringOnly), 3);

  // Five bytes are no source; the file is.
  std::string five = narrow.substr(0, 5);
  REALobject fallback = NewReader();
  // A string counts as a source only from nine bytes on. With five, Open goes on to the file and
  // the result is the 7 pixel wide image.
  EXPECT_TRUE(Open(fallback, file, &five));
  EXPECT_EQ(WidthRead(fallback), 7);

  REALobject none = NewReader();
  EXPECT_FALSE(Open(none, nullptr, nullptr));
  EXPECT_EQ(host().GetString(none, "SourceData"), nullptr);
  EXPECT_EQ(host().GetObject(none, "SourceFile"), nullptr);
  EXPECT_FALSE(Apply(none));

  REALfolderItem missing = host().NewFolderItem(path + ".missing");
  REALobject neither = NewReader();
  // Both sources are unusable here, the string too short and the file absent, so Open reports
  // false and Apply has nothing to read.
  EXPECT_FALSE(Open(neither, missing, &five));
  EXPECT_FALSE(Apply(neither));
  host().Release(missing);
  host().Release(file);
}

TEST_F(ReaderSourceTest, OpenFileWithNilClearsTheSources) {
  REALobject reader = NewReader();
  std::string path = TempFile("narrow.png", narrow);
  REALfolderItem file = host().NewFolderItem(path);
  // Opening with both kinds sets both properties, so the checks below see each of them change to
  // nil.
  ASSERT_TRUE(Open(reader, file, &wide));
  host().Release(file);
  EXPECT_FALSE(host().Call<bool>(reader, kOpenFile, static_cast<REALfolderItem>(nullptr)));
  EXPECT_EQ(host().GetString(reader, "SourceData"), nullptr);
  EXPECT_EQ(host().GetObject(reader, "SourceFile"), nullptr);
}

// Whatever opened last is what libpng reads, also across kinds of source.
TEST_F(ReaderSourceTest, TheLastSourceOpenedIsRead) {
  std::string narrowPath = TempFile("narrow.png", narrow);
  std::string widePath = TempFile("wide.png", wide);

  REALobject stringThenFile = NewReader();
  ASSERT_TRUE(OpenData(stringThenFile, narrow));
  ASSERT_TRUE(OpenFile(stringThenFile, widePath));
  // Opening a file clears SourceData, so the property does not go on showing a string that is no
  // longer read.
  EXPECT_EQ(host().GetString(stringThenFile, "SourceData"), nullptr);
  EXPECT_EQ(WidthRead(stringThenFile), 7);

  REALobject fileThenString = NewReader();
  ASSERT_TRUE(OpenFile(fileThenString, widePath));
  ASSERT_TRUE(OpenData(fileThenString, narrow));
  EXPECT_EQ(WidthRead(fileThenString), 3);

  REALobject fileThenFile = NewReader();
  ASSERT_TRUE(OpenFile(fileThenFile, narrowPath));
  ASSERT_TRUE(OpenFile(fileThenFile, widePath));
  EXPECT_EQ(WidthRead(fileThenFile), 7);

  REALobject stringThenString = NewReader();
  ASSERT_TRUE(OpenData(stringThenString, wide));
  ASSERT_TRUE(OpenData(stringThenString, narrow));
  EXPECT_EQ(WidthRead(stringThenString), 3);

  // A file that cannot be opened leaves the earlier source.
  REALobject keeps = NewReader();
  ASSERT_TRUE(OpenData(keeps, narrow));
  // The earlier source may be given up only after the new file has been opened; otherwise a failed
  // call would leave the reader with nothing.
  EXPECT_FALSE(OpenFile(keeps, narrowPath + ".missing"));
  EXPECT_EQ(WidthRead(keeps), 3);
}

TEST_F(ReaderSourceTest, FileSourceDecodesPictures) {
  // An interlaced image with alpha, so that the file stream has to supply the data of all seven
  // passes and the mask is covered as well.
  std::string path = TempFile("alpha.png", PatternPNG(6, 5, true, true));
  REALobject reader = NewReader();
  ASSERT_TRUE(OpenFile(reader, path));
  ASSERT_TRUE(Apply(reader));
  ASSERT_TRUE(ReadPicture(reader));
  EXPECT_EQ(PictureImage(reader), PatternImage(6, 5, true));
}

TEST_P(ReaderSourcesEvents, FilesThatCannotBeRead) {
  REALobject reader = NewReader();
  REALfolderItem missing = host().NewFolderItem(::testing::TempDir() + "pngzux_no_such_file.png");
  EXPECT_FALSE(host().Call<bool>(reader, kOpenFile, missing));
  EXPECT_EQ(host().GetObject(reader, "SourceFile"), missing);  // shows what was given
  host().Release(missing);
  EXPECT_FALSE(Apply(reader));
  // A file that cannot be opened is reported by the return value only; events are for failures
  // during reading.
  EXPECT_TRUE(host().Events(reader).empty());

  // A directory opens as a stream but reads as an error.
  REALobject directory = NewReader();
  // Whether a directory can be opened like a file depends on the platform. Where it cannot,
  // OpenFile gives false and there is nothing more to check.
  if (OpenFile(directory, ::testing::TempDir())) {
    EXPECT_FALSE(Apply(directory));
    EXPECT_EQ(Messages(directory, "Error").size(), 1u);
  }
}

INSTANTIATE_BOTH_ATTACHMENTS(ReaderSourcesEvents);

// The opens field divides the cases. Bytes refused by OpenData never reach libpng and give no
// event; bytes that are accepted must end in exactly one Error event, during Apply or during
// ReadPicture.
struct RefusedCase {
  const char* name;
  std::string bytes;
  bool opens;        // OpenData succeeds (at least 9 bytes)
  const char* text;  // libpng's message, or null for any
};

class ReaderRefusedTest : public ReaderTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(ReaderRefusedTest, IsFalseWithLibpngsText) {
  const RefusedCase& c = GetParam();
  REALobject reader = NewReader();
  EXPECT_EQ(OpenData(reader, c.bytes), c.opens);
  bool applied = Apply(reader);
  // ReadPicture is called only after a successful Apply. The test does not fix which of the two
  // fails, only that no picture comes out.
  bool decoded = applied && ReadPicture(reader);
  EXPECT_FALSE(decoded);
  EXPECT_EQ(host().GetObject(reader, "Pict"), nullptr);
  if (c.opens) {
    std::vector<std::string> errors = Messages(reader, "Error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_FALSE(errors[0].empty());
    if (c.text) {
      EXPECT_EQ(errors[0], c.text);
    }
  } else {
    EXPECT_TRUE(host().Events(reader).empty());
  }
  // Bad input is reported through return values and events, not as an exception in the program.
  EXPECT_TRUE(host().TakeExceptions().empty());
}

std::string DamagedHeader() {
  std::string png = PatternPNG(4, 4, false);
  // The signature takes 8 bytes, the IHDR length and type 4 each, so byte 16 is the highest byte
  // of the big-endian width. Width 4 becomes 0x80000004, above the PNG limit of 2^31 - 1. The
  // chunk's CRC no longer matches either, so the message depends on which fault libpng meets
  // first.
  png[16] = static_cast<char>(0x80);  // width above 2^31
  return png;
}

std::string WithoutIDAT() {
  std::string png = PatternPNG(4, 4, false);
  std::string out = png.substr(0, 8);
  for (const pngtest::Chunk& c : pngtest::Chunks(png)) {
    // A chunk is its data plus 12 bytes: length, type and CRC. The remaining chunks are copied
    // whole, so their CRCs still match and the absent IDAT is the only fault.
    if (c.type != "IDAT") out += png.substr(c.offset, 12 + c.length);
  }
  return out;
}

// NotAPNG is long enough for OpenData, so libpng itself has to reject the signature. SignatureOnly
// keeps 12 bytes: the signature and the IHDR length field, cut off before the chunk type.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ReaderRefusedTest,
    ::testing::Values(RefusedCase{"Empty", "", false, nullptr},
                      RefusedCase{"TooShort", "\x89PNG", false, nullptr},
                      RefusedCase{"NotAPNG", "GIF89a and then some bytes", true, "Not a PNG file"},
                      RefusedCase{"SignatureOnly", PatternPNG(2, 2, false).substr(0, 12), true, nullptr},
                      RefusedCase{"DamagedHeader", DamagedHeader(), true, nullptr},
                      RefusedCase{"NoImageData", WithoutIDAT(), true, nullptr}),
    CaseName());

// The reader keeps its strings alive as long as it may read them, and lets
// go of every one it replaced: the host counts them at the end.
TEST_F(ReaderSourceTest, StringsAreHeldWhileReadAndReleasedAfter) {
  REALobject reader = NewReader();
  REALstring first = host().NewString(wide, kEncodingNone);
  REALstring second = host().NewString(narrow, kEncodingNone);
  ASSERT_TRUE(host().Call<bool>(reader, kOpenData, first));
  ASSERT_TRUE(host().Call<bool>(reader, kOpenData, second));
  // From here on only the reader can be holding the strings. The first was replaced and must have
  // been let go; the second must live until its rows have been read.
  host().Release(first);
  host().Release(second);
  EXPECT_EQ(WidthRead(reader), 3);
  // The program replaces SourceData: the in-memory source stays readable.
  REALobject other = NewReader();
  REALstring data = host().NewString(narrow, kEncodingNone);
  ASSERT_TRUE(host().Call<bool>(other, kOpenData, data));
  // Setting the property to nil drops only the property's reference. The in-memory source needs a
  // reference of its own, or the read below would use a freed string.
  host().SetString(other, "SourceData", nullptr);
  host().Release(data);
  EXPECT_EQ(WidthRead(other), 3);
}

}  // namespace
