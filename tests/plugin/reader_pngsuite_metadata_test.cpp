// PngSuite's chunk files read to their documented values: text (ct*),
// physical pixel dimensions (cd*), modification time (cm*), background
// (bg*) and EXIF (exif2c08); and the 16-bit images, kept at 16 bits, against
// the reference samples (rgba/NAME.rgba16).
#include <cmath>
#include <filesystem>

#include "file_util.h"
#include "reader_fixture.h"

using namespace readertest;

namespace {

struct TextCase {
  const char* name;
  RBInteger count;
  const char* language;  // of every chunk; "" for tEXt and zTXt
  const char* copyrightStart;
  const char* disclaimer;
};

// The Greek and Japanese entries are spelled as UTF-8 bytes because the test compares raw bytes
// with what the reader returns.
const TextCase kTextCases[] = {
    {"ct0n0g04", 0, "", "", ""},
    {"ct1n0g04", 6, "", "Copyright Willem van Schaik, Singapore 1", "Freeware."},
    {"ctzn0g04", 6, "", "Copyright Willem van Schaik, Singapore 1", "Freeware."},
    {"cten0g04", 6, "en", "Copyright Willem van Schaik, Canada 2011", "Freeware."},
    {"ctfn0g04", 6, "fi", "Copyright Willem van Schaik, Kanada 2011", "Freeware."},
    {"ctgn0g04", 6, "el", "\xce\xa0\xce\xbd\xce\xb5\xcf\x85\xce\xbc\xce\xb1\xcf\x84\xce\xb9\xce\xba\xce\xac",
     "\xce\x94\xcf\x89\xcf\x81\xce\xb5\xce\xac\xce\xbd "
     "\xce\xbb\xce\xbf\xce\xb3\xce\xb9\xcf\x83\xce\xbc\xce\xb9"
     "\xce\xba\xcf\x8c."},
    {"ctjn0g04", 6, "ja", "\xe8\x91\x97\xe4\xbd\x9c\xe6\xa8\xa9",
     "\xe3\x83\x95\xe3\x83\xaa\xe3\x83\xbc\xe3\x82\xa6\xe3\x82\xa7\xe3\x82\xa2\xe3\x80\x82"},
};

const char* const kKeys[] = {"Title", "Author", "Copyright", "Description", "Software", "Disclaimer"};

}  // namespace

class SuiteMetadataTest : public ReaderTest {
 protected:
  // Uses EXPECT, not ASSERT, because a function that returns a value cannot contain a fatal
  // assertion; the reader comes back even when opening failed. Keep16Bit goes in before Apply, and
  // the row size read afterwards already counts two bytes a sample.
  REALobject OpenSuite(const std::string& dir, const std::string& name, bool keep16 = false) {
    REALobject reader = NewReader();
    EXPECT_TRUE(OpenFile(reader, dir + "/png/" + name + ".png")) << name;
    if (keep16) host().Set(reader, kKeep16Bit, true);
    EXPECT_TRUE(Apply(reader, -1.0)) << name;
    return reader;
  }

  // A null string becomes "", so a result of "" covers both an absent entry and an empty one. In
  // the null case encoding keeps whatever the caller had in it.
  std::string Text(REALobject reader, const pngzux::Method<REALstring(REALobject, RBInteger)>& declaration,
                   RBInteger index, RBEncoding* encoding = nullptr) {
    REALstring s = host().Call<REALstring>(reader, declaration, index);
    if (!s) return "";
    host().Adopt(s);
    if (encoding) *encoding = host().Encoding(s);
    return host().Bytes(s);
  }
};

TEST_F(SuiteMetadataTest, TextChunksInFileOrderAsUTF8) {
  PNGSUITE_DIR(dir);
  for (const TextCase& c : kTextCases) {
    SCOPED_TRACE(c.name);
    REALobject reader = OpenSuite(dir, c.name);
    // Fatal on purpose: the loop below indexes kKeys by this count.
    ASSERT_EQ(host().Call<RBInteger>(reader, kTextCount), c.count);
    for (RBInteger i = 0; i < c.count; ++i) {
      RBEncoding encoding = 0;
      EXPECT_EQ(Text(reader, kTextKey, i, &encoding), kKeys[i]);
      EXPECT_EQ(encoding, kEncodingUTF8);
      EXPECT_EQ(Text(reader, kTextLanguage, i), c.language);
      Text(reader, kTextValue, i, &encoding);
      EXPECT_EQ(encoding, kEncodingUTF8);
    }
    // Without chunks even index 0 yields no text, so the fixed indexes below apply only to files
    // that have all six.
    if (c.count == 0) continue;
    EXPECT_EQ(Text(reader, kTextValue, 0), "PngSuite");
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(Text(reader, kTextValue, 2).rfind(c.copyrightStart, 0), 0u) << Text(reader, kTextValue, 2);
    EXPECT_EQ(Text(reader, kTextValue, 5), c.disclaimer);
    EXPECT_EQ(Text(reader, kTextValue, 6), "");  // past the end
    EXPECT_EQ(Text(reader, kTextKey, -1), "");
    EXPECT_TRUE(ReadPicture(reader));
    EXPECT_EQ(host().Call<RBInteger>(reader, kTextCount), c.count);  // nothing after the image data
    EXPECT_TRUE(Messages(reader, "Error").empty());
  }
}

TEST_F(SuiteMetadataTest, ResolutionAndGamma) {
  PNGSUITE_DIR(dir);
  struct Case {
    const char* name;
    RBInteger x, y, unit;
  };
  for (const Case& c : {Case{"cdfn2c08", 1, 4, 0}, Case{"cdhn2c08", 4, 1, 0}, Case{"cdsn2c08", 1, 1, 0},
                        Case{"cdun2c08", 1000, 1000, 1}}) {
    SCOPED_TRACE(c.name);
    REALobject reader = OpenSuite(dir, c.name);
    // The -1 values show that the call writes its outputs: the file's numbers on success, and
    // zeros in the case without a resolution at the end.
    RBInteger x = -1, y = -1, unit = -1;
    EXPECT_TRUE(host().Call<bool>(reader, kReadResolution, &x, &y, &unit));
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(unit, c.unit);
    EXPECT_DOUBLE_EQ(host().Call<double>(reader, kFileGamma), 1.0);
    ASSERT_TRUE(ReadPicture(reader));
    // Only a resolution in metres says anything about dots per inch, which
    // the host's Picture holds as whole numbers (1000 per metre: 25.4).
    const RBInteger dpi = c.unit == 1 ? static_cast<RBInteger>(std::llround(c.x * 0.0254)) : 72;
    // For cdun2c08, 1000 * 0.0254 = 25.4 rounds to 25. The ratio files must stay at 72 on both
    // axes, even cdfn2c08 with its 1 to 4 ratio.
    REALpicture pict = host().Get(reader, kPict);
    EXPECT_EQ(host().HorizontalResolution(pict), dpi);
    EXPECT_EQ(host().VerticalResolution(pict), dpi);
  }
  REALobject none = OpenSuite(dir, "basn2c08");
  RBInteger x = -1, y = -1, unit = -1;
  EXPECT_FALSE(host().Call<bool>(none, kReadResolution, &x, &y, &unit));
  EXPECT_EQ(x + y + unit, 0);
}

TEST_F(SuiteMetadataTest, ModificationTime) {
  PNGSUITE_DIR(dir);
  for (auto c : {std::make_pair("cm0n0g04", "2000-01-01T12:34:56Z"),
                 std::make_pair("cm7n0g04", "1970-01-01T00:00:00Z"),
                 std::make_pair("cm9n0g04", "1999-12-31T23:59:59Z")}) {
    REALobject reader = OpenSuite(dir, c.first);
    REALstring time = host().Adopt(host().Call<REALstring>(reader, kReadTime));
    ASSERT_NE(time, nullptr) << c.first;
    // Bytes gives a std::string, so this compares the characters with the literal, not two
    // pointers.
    EXPECT_EQ(host().Bytes(time), c.second);
    EXPECT_EQ(host().Encoding(time), kEncodingASCII);
  }
  EXPECT_EQ(host().Call<REALstring>(OpenSuite(dir, "ct0n0g04"), kReadTime), nullptr);
}

TEST_F(SuiteMetadataTest, Background) {
  PNGSUITE_DIR(dir);
  struct Case {
    const char* name;
    bool present;
    RBColor color;
  };
  for (const Case& c :
       {Case{"bgbn4a08", true, 0x000000}, Case{"bggn4a16", true, 0xABABAB}, Case{"bgwn6a08", true, 0xFFFFFF},
        Case{"bgyn6a16", true, 0xFFFF00}, Case{"bgai4a08", false, 0}, Case{"bgan6a16", false, 0}}) {
    SCOPED_TRACE(c.name);
    REALobject reader = OpenSuite(dir, c.name);
    // Neither 0 nor an expected colour, so a call that leaves the output alone is noticed. A file
    // without a background must set it to 0.
    RBColor color = 0x123456;
    // The returned flag is what tells a black background (bgbn4a08) from none at all (bgai4a08),
    // since both give colour 0.
    EXPECT_EQ(host().Call<bool>(reader, kReadBackground, &color), c.present);
    EXPECT_EQ(color, c.color);
  }
}

TEST_F(SuiteMetadataTest, Exif) {
  PNGSUITE_DIR(dir);
  REALobject reader = OpenSuite(dir, "exif2c08");
  REALstring exif = host().Adopt(host().Call<REALstring>(reader, kReadExif));
  ASSERT_NE(exif, nullptr);
  std::string bytes = host().Bytes(exif);
  EXPECT_EQ(bytes.size(), 978u);
  // The explicit length keeps the zero byte; without it the literal would end after "MM". These
  // four bytes are the big-endian TIFF header that opens the EXIF data.
  EXPECT_EQ(bytes.substr(0, 4), std::string("MM\0*", 4));
  EXPECT_EQ(host().Encoding(exif), kEncodingNone);
  EXPECT_EQ(host().Call<REALstring>(OpenSuite(dir, "basn2c08"), kReadExif), nullptr);
}

// Every image read with Keep16Bit through ReadRow(mem), the same block for
// an image row in every pass.
class SuiteSixteenBitTest : public SuiteMetadataTest {
 protected:
  // Returns the whole image as rows of four 16-bit samples, 8 bytes a pixel, so a row 32 pixels
  // wide takes 256 bytes. Each pass runs over all rows, and the blocks hold the finished image
  // only after the last one.
  std::string Rows16(const std::string& dir, const std::string& name) {
    REALobject reader = OpenSuite(dir, name, true);
    const RBInteger width = host().Get(reader, kWidth);
    const RBInteger height = host().Get(reader, kHeight);
    const RBInteger passes = host().Get(reader, kInterlacing);
    EXPECT_EQ(RowBytes(reader), width * 8);
    std::vector<REALmemoryBlock> blocks;
    for (RBInteger y = 0; y < height; ++y) blocks.push_back(host().NewMemoryBlock(width * 8));
    bool ok = true;
    // The first failed row ends both loops, but the blocks are still copied and released below.
    for (RBInteger pass = 0; pass < passes && ok; ++pass) {
      for (RBInteger y = 0; y < height && ok; ++y) ok = host().Call<bool>(reader, kReadRow, blocks[y]);
    }
    EXPECT_TRUE(ok);
    std::string decoded;
    for (REALmemoryBlock block : blocks) {
      decoded.append(reinterpret_cast<const char*>(host().BlockBytes(block)), static_cast<size_t>(width * 8));
      host().Release(block);
    }
    EXPECT_FALSE(ReadPicture(reader));  // pictures stay 8-bit
    return decoded;
  }
};

// 16-bit images give their full samples; all others their 8-bit samples
// widened, v * 257 (both bytes v).
TEST_F(SuiteSixteenBitTest, RowsMatchTheReferenceSamples) {
  PNGSUITE_DIR(dir);
  int wide = 0, widened = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir + "/rgba")) {
    // The .rgba16 files have another extension and are skipped here, so an image with both
    // references is visited once.
    if (entry.path().extension() != ".rgba") continue;
    const std::string name = entry.path().stem().string();
    if (name[0] == 'x') continue;  // corrupt on purpose
    SCOPED_TRACE(name);
    const std::string sixteen = dir + "/rgba/" + name + ".rgba16";
    const std::string decoded = Rows16(dir, name);
    // The presence of a 16-bit reference decides which comparison applies.
    if (std::filesystem::exists(sixteen)) {
      // Compared inside EXPECT_TRUE so that a mismatch does not print two whole images.
      EXPECT_TRUE(decoded == pngtest::ReadFile(sixteen));
      ++wide;
      continue;
    }
    const std::string reference = pngtest::ReadFile(entry.path().string());
    // Fatal, because the loop reads decoded up to index 2 * i + 1.
    ASSERT_EQ(decoded.size(), reference.size() * 2);
    size_t mismatches = 0;
    // Reference byte i must appear twice, at 2 * i and 2 * i + 1: a sample of 128 becomes the
    // bytes 128, 128, which is 128 * 257 = 32896. Mismatches are counted so that a bad image gives
    // one failure, not thousands.
    for (size_t i = 0; i < reference.size(); ++i)
      mismatches += decoded[2 * i] != reference[i] || decoded[2 * i + 1] != reference[i];
    EXPECT_EQ(mismatches, 0u);
    ++widened;
  }
  // Without these lower bounds a folder with few or no reference files would pass with hardly
  // anything compared.
  EXPECT_GE(wide, 20);
  EXPECT_GE(widened, 100);
}
