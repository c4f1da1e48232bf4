// The fast decode path against plain libpng, through PNGReaderZUX and the
// one-call loaders: every PngSuite file, the hostile fixtures, and images
// damaged wherever the fast path reads (an IDAT CRC, the deflate data, the
// Adler-32, a source that ends inside the image data, data after the
// stream) give the same results, pixels, rows, events and Progress with
// Threads 1 and Threads 2 as with plain libpng (PNGZUX_DECODE=plain), from a
// string and from a file.
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "decode_switch.h"
#include "hostile_inputs.h"
#include "pngzux/declarations.h"
#include "reader_fixture.h"

using namespace readertest;

namespace {

enum class Way { kPlain, kCallingThread, kSecondThread };

// Everything a program sees of one read.
struct Outcome {
  bool opened = false, applied = false, read = false;
  RBInteger width = 0, height = 0, colorType = 0, interlacing = 0;
  std::vector<uint8_t> pixels;      // the picture and mask, or every row ReadRow gave
  std::vector<std::string> events;  // "Error: ..." and "Warning: ..." in order
  std::vector<std::pair<RBInteger, RBInteger>> progress;
  bool operator==(const Outcome& o) const {
    return opened == o.opened && applied == o.applied && read == o.read && width == o.width &&
           height == o.height && colorType == o.colorType && interlacing == o.interlacing &&
           pixels == o.pixels && events == o.events && progress == o.progress;
  }
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  out << "opened " << o.opened << " applied " << o.applied << " read " << o.read << " " << o.width << "x"
      << o.height << " type " << o.colorType << " passes " << o.interlacing << ", " << o.pixels.size()
      << " bytes, " << o.progress.size() << " progress events;";
  for (const std::string& e : o.events) out << " [" << e << "]";
  return out;
}

enum class Read { kPicture, kRows };

// Signature, then each chunk: its data sealed with a good CRC, or one made bad.
struct Piece {
  std::string type;
  std::string data;
  bool badCrc = false;
};

std::vector<Piece> PiecesOf(const std::string& png) {
  std::vector<Piece> pieces;
  for (const pngtest::Chunk& c : pngtest::Chunks(png)) {
    pieces.push_back({c.type, std::string(c.data.begin(), c.data.end()), false});
  }
  return pieces;
}

std::string Joined(const std::vector<Piece>& pieces) {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  for (const Piece& p : pieces) {
    std::string chunk = pngtest::MakeChunk(p.type, p.data);
    if (p.badCrc) chunk.back() ^= 0x40;
    png += chunk;
  }
  return png;
}

std::vector<size_t> ImageData(const std::vector<Piece>& pieces) {
  std::vector<size_t> at;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].type == "IDAT") at.push_back(i);
  }
  return at;
}

// 256 x 200 pixels (more than the 128 KiB of image data from which Threads
// 0 takes a second thread), in IDAT chunks of 4 KiB, with a text before the
// image data.
std::string Photo(bool alpha, bool interlace) {
  pngtest::EncodeOptions o = Format(256, 200, alpha ? 6 : 2, 8, interlace);
  o.idatSize = 4096;
  o.hasGamma = true;
  o.fileGamma = 1 / 2.2;
  std::string png = MakePNG(o, [&](uint32_t x, uint32_t y) {
    // Noise a little, so that the data fill many chunks.
    const uint16_t n = static_cast<uint16_t>((x * 2654435761u ^ y * 40503u) >> 27);
    RGBA p = Pattern(x, y);
    std::vector<uint16_t> s{static_cast<uint16_t>((p.red + n) & 255), p.green,
                            static_cast<uint16_t>((p.blue ^ n) & 255)};
    if (alpha) s.push_back(p.alpha);
    return s;
  });
  std::vector<Piece> pieces = PiecesOf(png);
  pieces.insert(pieces.begin() + 1, Piece{"tEXt", std::string("Title\0fast", 10), false});
  return Joined(pieces);
}

struct Damage {
  const char* name;
  std::string (*make)(const std::string& png);
};

std::string Intact(const std::string& png) { return png; }

std::string BadCrcInTheMiddle(const std::string& png) {
  std::vector<Piece> p = PiecesOf(png);
  std::vector<size_t> idat = ImageData(p);
  p[idat[idat.size() / 2]].badCrc = true;
  return Joined(p);
}

std::string BadCrcOfTheLast(const std::string& png) {
  std::vector<Piece> p = PiecesOf(png);
  p[ImageData(p).back()].badCrc = true;
  return Joined(p);
}

// The CRC holds: only inflating finds it (or the Adler-32).
std::string BadDeflateByte(const std::string& png) {
  std::vector<Piece> p = PiecesOf(png);
  std::vector<size_t> idat = ImageData(p);
  std::string& data = p[idat[idat.size() / 3]].data;
  data[data.size() / 2] ^= 0x5A;
  return Joined(p);
}

std::string BadAdler(const std::string& png) {
  std::vector<Piece> p = PiecesOf(png);
  p[ImageData(p).back()].data.back() ^= 1;
  return Joined(p);
}

std::string CutInTheImageData(const std::string& png) {
  std::vector<Piece> p = PiecesOf(png);
  std::vector<size_t> idat = ImageData(p);
  std::string joined = Joined(std::vector<Piece>(p.begin(), p.begin() + idat[idat.size() / 2]));
  return joined + pngtest::MakeChunk("IDAT", p[idat[idat.size() / 2]].data).substr(0, 1000);
}

std::string CutAfterTheImageData(const std::string& png) {
  std::vector<Piece> p = PiecesOf(png);
  p.pop_back();
  return Joined(p);
}

std::string DataAfterTheStream(const std::string& png) {
  std::vector<Piece> p = PiecesOf(png);
  p[ImageData(p).back()].data += std::string(40, '\x11');
  return Joined(p);
}

// A chunk with no image data between two IDAT chunks.
std::string ChunkAmidTheImageData(const std::string& png) {
  std::vector<Piece> p = PiecesOf(png);
  std::vector<size_t> idat = ImageData(p);
  p.insert(p.begin() + static_cast<long>(idat[2]), Piece{"tEXt", std::string("Late\0text", 9), false});
  return Joined(p);
}

// A warning before the image data, then damage in them: the read again
// must not raise it twice.
std::string WarningThenBadCrc(const std::string& png) {
  std::vector<Piece> p = PiecesOf(png);
  p[1].badCrc = true;  // the tEXt chunk
  std::vector<size_t> idat = ImageData(p);
  p[idat[idat.size() / 2]].badCrc = true;
  return Joined(p);
}

// The image data of fewer rows than the header claims.
std::string TooFewRows(const std::string& png) {
  std::vector<Piece> p = PiecesOf(png);
  std::vector<size_t> idat = ImageData(p);
  // A fresh stream of the first 40 rows of zeros.
  const size_t row = 1 + 256 * (p[0].data[9] == 6 ? 4 : 3);
  std::string inflated(row * 40, '\0');
  std::string deflated = pngtest::Deflated(inflated);
  p.erase(p.begin() + static_cast<long>(idat.front()), p.begin() + static_cast<long>(idat.back()) + 1);
  p.insert(p.begin() + static_cast<long>(idat.front()), Piece{"IDAT", deflated, false});
  return Joined(p);
}

const Damage kDamages[] = {
    {"Intact", Intact},
    {"BadCrcInTheMiddle", BadCrcInTheMiddle},
    {"BadCrcOfTheLast", BadCrcOfTheLast},
    {"BadDeflateByte", BadDeflateByte},
    {"BadAdler", BadAdler},
    {"CutInTheImageData", CutInTheImageData},
    {"CutAfterTheImageData", CutAfterTheImageData},
    {"DataAfterTheStream", DataAfterTheStream},
    {"ChunkAmidTheImageData", ChunkAmidTheImageData},
    {"WarningThenBadCrc", WarningThenBadCrc},
    {"TooFewRows", TooFewRows},
};

// A second IDAT chunk longer than the image data could need (their zlib
// stream starts with 32000 empty stored blocks): libpng takes it or not by
// MaxChunkBytes as it stands when it reads that chunk's header.
std::string LongLaterImageData() {
  std::vector<Piece> p = PiecesOf(Photo(false, false));
  std::vector<size_t> idat = ImageData(p);
  const std::string zlib = pngtest::Deflated(std::string((1 + 256 * 3) * 200, '\0'));
  std::string stream = zlib.substr(0, 2);
  for (int i = 0; i < 32000; ++i) stream += std::string("\0\0\0\xFF\xFF", 5);
  stream += zlib.substr(2);
  p.erase(p.begin() + static_cast<long>(idat.front()), p.begin() + static_cast<long>(idat.back()) + 1);
  p.insert(p.begin() + static_cast<long>(idat.front()),
           {Piece{"IDAT", stream.substr(0, 1000), false}, Piece{"IDAT", stream.substr(1000), false}});
  return Joined(p);
}

// MaxChunkBytes set before ApplyOptions and after it (-1: left alone).
struct Caps {
  RBInteger before = -1, after = -1;
};

class FastPathTest : public ReaderTest {
 protected:
  void TearDown() override {
    AskForPlainDecode(false);
    ReaderTest::TearDown();
  }

  Outcome ReadOnce(const std::string& png, Way way, Read read, bool fromFile, double gamma, Caps caps = {}) {
    AskForPlainDecode(way == Way::kPlain);
    REALobject reader = host().Adopt(host().NewObject(kClass, true, true));
    host().OnProgress(reader, [](RBInteger, RBInteger) { return false; });
    host().SetInteger(reader, "Threads", way == Way::kSecondThread ? 2 : 1);
    Outcome o;
    o.opened = fromFile ? OpenFile(reader, TempFile("source.png", png)) : OpenData(reader, png);
    if (caps.before >= 0) host().SetInteger(reader, "MaxChunkBytes", caps.before);
    if (o.opened) o.applied = Apply(reader, gamma);
    if (caps.after >= 0) host().SetInteger(reader, "MaxChunkBytes", caps.after);
    o.width = host().GetInteger(reader, "Width");
    o.height = host().GetInteger(reader, "Height");
    o.colorType = host().GetInteger(reader, "ColorType");
    o.interlacing = host().GetInteger(reader, "Interlacing");
    if (o.applied && read == Read::kPicture) {
      o.read = ReadPicture(reader);
      for (const RGBA& p : PictureImage(reader))
        o.pixels.insert(o.pixels.end(), {p.red, p.green, p.blue, p.alpha});
    } else if (o.applied) {
      o.read = true;
      for (RBInteger row = 0; o.read && row < o.height * o.interlacing; ++row) {
        std::vector<uint8_t> bytes = ReadRowInto(reader, kReadRow, o.width * 4);
        o.read = !bytes.empty();
        o.pixels.insert(o.pixels.end(), bytes.begin(), bytes.end());
      }
    }
    for (const standin::EventRecord& e : host().Events(reader))
      o.events.push_back(e.event + ": " + e.message);
    for (const standin::ProgressRecord& p : host().ProgressEvents(reader))
      o.progress.push_back({p.done, p.total});
    AskForPlainDecode(false);
    return o;
  }

  // The one-call loader's picture and mask.
  std::vector<uint8_t> Loaded(const std::string& png, Way way) {
    AskForPlainDecode(way == Way::kPlain);
    REALstring data = host().NewString(png, kEncodingNone);
    REALobject loaded = host().CallGlobal<REALobject>(pngzux::global::kStringToPNGPicture, data, 0.0f, false);
    host().Release(data);
    std::vector<uint8_t> pixels;
    if (loaded) {
      for (const RGBA& p : PictureImage(loaded))
        pixels.insert(pixels.end(), {p.red, p.green, p.blue, p.alpha});
      host().Release(loaded);
    }
    AskForPlainDecode(false);
    return pixels;
  }

  // Both fast ways agree with plain libpng in every read of `png`.
  void ExpectSame(const std::string& png, bool everySource = true, Caps caps = {}) {
    for (Read read : {Read::kPicture, Read::kRows}) {
      for (bool fromFile : {false, true}) {
        if (fromFile && !everySource) continue;
        SCOPED_TRACE(std::string(read == Read::kPicture ? "ReadPicture" : "ReadRow") +
                     (fromFile ? " from a file" : " from a string"));
        const Outcome plain = ReadOnce(png, Way::kPlain, read, fromFile, 0.0, caps);
        EXPECT_EQ(ReadOnce(png, Way::kCallingThread, read, fromFile, 0.0, caps), plain) << "Threads 1";
        EXPECT_EQ(ReadOnce(png, Way::kSecondThread, read, fromFile, 0.0, caps), plain) << "Threads 2";
      }
    }
    const std::vector<uint8_t> loaded = Loaded(png, Way::kPlain);
    EXPECT_EQ(Loaded(png, Way::kSecondThread), loaded) << "PNGStringToPNGPictureZUX";
  }
};

TEST_F(FastPathTest, DamageAnywhereInTheImageDataGivesPlainLibpngsResult) {
  for (bool interlace : {false, true}) {
    for (bool alpha : {false, true}) {
      const std::string photo = Photo(alpha, interlace);
      for (const Damage& damage : kDamages) {
        SCOPED_TRACE(std::string(damage.name) + (alpha ? " RGBA" : " RGB") +
                     (interlace ? " interlaced" : ""));
        ExpectSame(damage.make(photo), !interlace);
      }
    }
  }
}

TEST_F(FastPathTest, TheIntactPhotoIsDecodedWhole) {
  const std::string photo = Photo(true, false);
  const Outcome o = ReadOnce(photo, Way::kSecondThread, Read::kPicture, false, 0.0);
  EXPECT_TRUE(o.read);
  EXPECT_TRUE(o.events.empty());
  EXPECT_EQ(o.pixels.size(), 256u * 200u * 4u);
  EXPECT_EQ(o.progress.back(), std::make_pair(RBInteger{200}, RBInteger{200}));
}

TEST_F(FastPathTest, MaxChunkBytesSetAfterApplyOptionsHoldsForLaterImageData) {
  const std::string png = LongLaterImageData();
  // The second chunk is 159000 bytes; the image needs at most 154811.
  const struct {
    const char* name;
    Caps caps;
    bool warned;  // libpng warns of the long chunk
  } cases[] = {
      {"left alone", {}, false},
      {"lowered after ApplyOptions", {-1, 155000}, true},
      {"lifted after ApplyOptions", {155000, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome plain = ReadOnce(png, Way::kPlain, Read::kPicture, false, 0.0, c.caps);
    EXPECT_TRUE(plain.read);
    EXPECT_EQ(plain.events.size(), c.warned ? 1u : 0u) << plain;
    ExpectSame(png, true, c.caps);
  }
}

// A whole stream whose rows are zeros but for row 150, of a filter type the
// PNG standard lacks: the rows before it stand, then libpng's error.
TEST_F(FastPathTest, AnUndefinedFilterTypeGivesPlainLibpngsError) {
  for (bool alpha : {false, true}) {
    SCOPED_TRACE(alpha ? "RGBA" : "RGB");
    std::vector<Piece> p = PiecesOf(Photo(alpha, false));
    std::vector<size_t> idat = ImageData(p);
    const size_t row = 1 + 256 * (alpha ? 4 : 3);
    std::string inflated(row * 200, '\0');
    inflated[row * 150] = 7;
    p.erase(p.begin() + static_cast<long>(idat.front()), p.begin() + static_cast<long>(idat.back()) + 1);
    p.insert(p.begin() + static_cast<long>(idat.front()), Piece{"IDAT", pngtest::Deflated(inflated), false});
    const std::string png = Joined(p);
    const Outcome plain = ReadOnce(png, Way::kPlain, Read::kRows, false, 0.0);
    EXPECT_FALSE(plain.read);
    EXPECT_EQ(plain.pixels.size(), 150u * 256 * 4);
    ExpectSame(png);
  }
}

// The band that ends the image goes out only once the stream's end is
// checked, as plain libpng's zlib checks it in the read that gives the
// last row. Found by the differential fuzzer: an interlaced 1 x 1 palette
// image whose only IDAT is cut short, its one row a band of its own, which
// went out while the second thread was still to find the end missing
// (whether the calling thread got to it first was a race, hence the
// rounds).
TEST_F(FastPathTest, TheLastRowsWaitForTheStreamsEnd) {
  const std::string cut(
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x01"
      "\x03\x00\x00\x01\x52\xdc\x66\x5c\x00\x00\x00\x03\x50\x4c\x54\x45\x00\x00\xff\x8a\x78\xdc\x57\x00\x00"
      "\x00\x0a\x49\x44\x41\x54\x78\x9c\x63\x60\x00",
      61);
  const Outcome plain = ReadOnce(cut, Way::kPlain, Read::kPicture, false, 0.0);
  EXPECT_FALSE(plain.read);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(ReadOnce(cut, Way::kSecondThread, Read::kPicture, false, 0.0), plain);
  }
  ExpectSame(cut);
}

TEST_F(FastPathTest, PngSuiteGivesPlainLibpngsResult) {
  PNGSUITE_DIR(dir);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir + "/png")) {
    if (entry.path().extension() != ".png") continue;
    SCOPED_TRACE(entry.path().filename().string());
    ExpectSame(pngtest::ReadFile(entry.path().string()), false);
    ++files;
  }
  EXPECT_GE(files, 175);
}

TEST_F(FastPathTest, HostileFilesGivePlainLibpngsResult) {
  const std::pair<const char*, std::string> files[] = {
      {"huge IDAT", hostile::HugeChunkPng("IDAT")},
      {"image data after the image", hostile::ExtraImageDataPng(20000)},
      {"image data after the image, interlaced", hostile::ExtraImageDataPng(20000, true)},
      {"two rows of 8000", hostile::ShortImagePng(8000, 8000, 2)},
      {"two rows of 300, 16-bit", hostile::ShortImagePng(300, 300, 2, 16)},
      {"two rows, interlaced", hostile::ShortImagePng(300, 300, 2, 8, 6, true)},
      {"zeros never ending", hostile::ZeroImagePng(2000, 2000, 2, 4000)},
  };
  for (const auto& [name, png] : files) {
    SCOPED_TRACE(name);
    ExpectSame(png);
  }
}

}  // namespace
