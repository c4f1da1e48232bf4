// The fast decode path against plain libpng: libpng fed by the component
// gives libpng's own rows, errors and warnings on every input, and falls
// back (then giving them through plain libpng) wherever the image data are
// damaged. From memory and from a stream, inflating on the calling thread
// and on a second one.
#include "reader/fast_decode.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "apng_fixture.h"
#include "differential_decode.h"
#include "file_util.h"
#include "hostile_inputs.h"
#include "plugin_test.h"
#include "png_chunks.h"
#include "png_encode.h"

namespace {

using differential::Decoded;
using differential::DecodeFast;
using differential::DecodePlain;
using differential::Difference;
using differential::FastSettings;
using differential::Source;

const FastSettings kEveryWay[] = {
    {Source::kMemory, 1, 0}, {Source::kMemory, 2, 0}, {Source::kStream, 1, 0}, {Source::kStream, 2, 0}};

std::string Describe(const FastSettings& s) {
  return std::string(s.From == Source::kMemory ? "memory" : "stream") + ", threads " +
         std::to_string(s.Threads);
}

// Every way against plain libpng; what each fast run did, for the caller.
std::vector<Decoded> ExpectSameEveryWay(const std::string& png, const std::string& name) {
  Decoded plain = DecodePlain(png);
  std::vector<Decoded> runs;
  for (const FastSettings& settings : kEveryWay) {
    Decoded fast = DecodeFast(png, settings);
    EXPECT_EQ(Difference(plain, fast), "") << name << " (" << Describe(settings) << ")";
    runs.push_back(fast);
  }
  return runs;
}

// Smooth gradients with a little noise, as a photo has, so that libpng's
// filter choice uses every filter type.
std::vector<std::vector<uint8_t>> PhotoRows(uint32_t width, uint32_t height, int channels, uint32_t seed) {
  std::vector<std::vector<uint8_t>> rows(height, std::vector<uint8_t>(size_t(width) * channels));
  uint32_t state = seed;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        state = state * 1664525u + 1013904223u;
        int value = int((x * (c + 1) + y * (3 - c % 3)) / 3 % 256) + int(state >> 29) - 4;
        rows[y][size_t(x) * channels + c] = static_cast<uint8_t>(std::clamp(value, 0, 255));
      }
    }
  }
  return rows;
}

std::string PhotoPng(uint32_t width, uint32_t height, int colorType, bool interlace = false,
                     size_t idatSize = 0) {
  pngtest::EncodeOptions options;
  options.width = width;
  options.height = height;
  options.colorType = colorType;
  options.interlace = interlace;
  options.idatSize = idatSize;
  int channels = colorType == 6 ? 4 : colorType == 2 ? 3 : colorType == 4 ? 2 : 1;
  return pngtest::EncodePNG(options, PhotoRows(width, height, channels, width * 31 + height));
}

// The PNG with its image data made anew: the chunks of `png` before and
// after them, and `stream` cut into IDAT chunks of `chunk` bytes.
std::string WithImageData(const std::string& png, const std::string& stream, size_t chunk) {
  std::string out = png.substr(0, 8);
  bool written = false;
  for (const pngtest::Chunk& c : pngtest::Chunks(png)) {
    if (c.type != "IDAT") {
      out += png.substr(c.offset, 12 + c.length);
      continue;
    }
    if (written) continue;
    written = true;
    for (size_t at = 0; at < stream.size(); at += chunk)
      out += pngtest::MakeChunk("IDAT", stream.substr(at, chunk));
  }
  return out;
}

std::string ImageDataStream(const std::string& png) {
  std::string stream;
  for (const pngtest::Chunk& c : pngtest::Chunks(png)) {
    if (c.type == "IDAT") stream.append(c.data.begin(), c.data.end());
  }
  return stream;
}

std::string Inflate(const std::string& stream) {
  z_stream z{};
  inflateInit(&z);
  std::string out;
  char buffer[65536];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  int ret = Z_OK;
  while (ret == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    ret = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
  }
  inflateEnd(&z);
  return out;
}

std::string Deflate(const std::string& data, int windowBits) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// The stream with a zlib header that declares a 512-byte window.
std::string SmallWindowHeader(std::string stream) {
  stream[0] = 0x18;
  stream[1] = static_cast<char>(31 - (0x18 * 256) % 31);
  return stream;
}

// Bits as deflate packs them: values from their lowest bit, Huffman codes
// from their highest.
class BitWriter {
 public:
  void Put(uint32_t value, int bits) {
    for (int i = 0; i < bits; ++i) Bit((value >> i) & 1);
  }
  void Code(uint32_t code, int bits) {
    for (int i = bits - 1; i >= 0; --i) Bit((code >> i) & 1);
  }
  std::string Bytes() const { return bytes_; }

 private:
  void Bit(uint32_t bit) {
    if (used_ == 0) bytes_.push_back(0);
    bytes_.back() = static_cast<char>(bytes_.back() | (bit << used_));
    used_ = (used_ + 1) % 8;
  }
  std::string bytes_;
  int used_ = 0;
};

// A 255 x 255 grey image of zeros in one dynamic block whose literal code
// is incomplete: literal 0 one bit, end of block two, nothing else. ISA-L
// alone would inflate it; zlib refuses it ("invalid literal/lengths set").
std::string IncompleteCodePng() {
  const size_t zeros = 255 * 256;
  BitWriter w;
  w.Put(1, 1);   // final
  w.Put(2, 2);   // dynamic
  w.Put(0, 5);   // 257 literal/length codes
  w.Put(0, 5);   // 1 distance code
  w.Put(14, 4);  // 18 code length codes
  // Lengths 0, 1, 2 and the run of zeros (18) get two bits each.
  for (int symbol : {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1})
    w.Put(symbol == 18 || symbol == 0 || symbol == 1 || symbol == 2 ? 2 : 0, 3);
  w.Code(1, 2);                 // literal 0: length 1
  w.Code(3, 2), w.Put(127, 7);  // 138 zeros
  w.Code(3, 2), w.Put(106, 7);  // 117 zeros
  w.Code(2, 2);                 // end of block: length 2
  w.Code(0, 2);                 // the distance: none
  for (size_t i = 0; i < zeros; ++i) w.Code(0, 1);
  w.Code(2, 2);
  std::string stream = "\x78\x01" + w.Bytes();
  const uint32_t adler = static_cast<uint32_t>(
      adler32(1, reinterpret_cast<const Bytef*>(std::string(zeros, '\0').data()), static_cast<uInt>(zeros)));
  for (int i = 3; i >= 0; --i) stream.push_back(static_cast<char>(adler >> (8 * i)));
  const std::string ihdr("\0\0\0\xff\0\0\0\xff\x08\0\0\0\0", 13);
  return std::string("\x89PNG\r\n\x1a\n", 8) + pngtest::MakeChunk("IHDR", ihdr) +
         pngtest::MakeChunk("IDAT", stream) + pngtest::MakeChunk("IEND", "");
}

TEST(FastDecode, StreamsZlibRefusesAreRefused) {
  const std::string png = IncompleteCodePng();
  ASSERT_EQ(DecodePlain(png).Error, "IDAT: invalid literal/lengths set");
  for (const Decoded& fast : ExpectSameEveryWay(png, "an incomplete literal code"))
    EXPECT_TRUE(fast.FellBack);
}

TEST(FastDecode, PngSuiteDecodesAsLibpngDoes) {
  PNGSUITE_DIR(dir);
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir + "/png"))
    files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  ASSERT_GT(files.size(), 100u);
  for (const std::string& file : files) {
    const std::string png = pngtest::ReadFile(file);
    Decoded plain = DecodePlain(png);
    for (const Decoded& fast : ExpectSameEveryWay(png, file)) {
      // A file plain libpng reads whole takes the fast path through.
      if (plain.EndRead) {
        EXPECT_FALSE(fast.FellBack) << file;
        EXPECT_NE(fast.Path, int(FastDecodePath::kPlain)) << file;
      }
    }
  }
}

TEST(FastDecode, HostileInputsDecodeAsLibpngDoes) {
  const std::pair<std::string, std::string> inputs[] = {
      {"2 GiB tEXt", hostile::HugeChunkPng("tEXt")},
      {"2 GiB IDAT", hostile::HugeChunkPng("IDAT")},
      {"2 GiB IEND", hostile::HugeChunkPng("IEND")},
      {"image data long after the image", hostile::ExtraImageDataPng(3000)},
      {"the same, interlaced", hostile::ExtraImageDataPng(3000, true)},
  };
  for (const auto& input : inputs) ExpectSameEveryWay(input.second, input.first);
}

// An animation's default image comes through the component as through
// libpng alone, damaged animations included: the frames after the image
// data reach libpng unchanged.
TEST(FastDecode, AnimationsDecodeAsLibpngDoes) {
  for (const pngtest::ApngFixture& fixture : pngtest::ApngFixtures())
    ExpectSameEveryWay(fixture.bytes, fixture.name);
}

// Damage in the image data: the component sees it, falls back, and plain
// libpng gives its own message and rows; or, where libpng takes the file as
// it is, the component does too.
TEST(FastDecode, DamagedImageDataFallsBackToLibpng) {
  const std::string base = PhotoPng(300, 200, 6, false, 4000);
  const std::string stream = ImageDataStream(base);
  const std::string filtered = Inflate(stream);
  ASSERT_EQ(filtered.size(), 200u * (1 + 300 * 4));
  auto flip = [](std::string s, size_t at) {
    s[at] = static_cast<char>(s[at] ^ 0x40);
    return s;
  };
  struct Case {
    const char* name;
    std::string png;
    bool fallsBack;
  };
  const std::vector<pngtest::Chunk> chunks = pngtest::Chunks(base);
  const pngtest::Chunk& third = chunks[3];
  ASSERT_EQ(third.type, "IDAT");
  const Case cases[] = {
      {"an IDAT CRC", flip(base, third.offset + 8 + third.length + 1), true},
      {"an IDAT data byte, CRC made right", differential::WithCrcsFixed(flip(base, third.offset + 8 + 100)),
       true},
      {"the Adler-32", WithImageData(base, flip(stream, stream.size() - 1), 4000), true},
      {"cut inside the image data", base.substr(0, third.offset + 500), true},
      {"the last IDAT missing", WithImageData(base, stream.substr(0, stream.size() - 300), 4000), true},
      {"data after the stream's end", WithImageData(base, stream + std::string(5, '\0'), 4000), true},
      // ISA-L reads ahead: one byte after the Adler-32 sits in its buffer.
      {"one byte after the stream's end", WithImageData(base, stream + "\x7f", 4000), true},
      {"a stream that inflates to more than the image",
       WithImageData(base, Deflate(filtered + std::string(1000, '\0'), 15), 4000), true},
      {"a stream that inflates to less", WithImageData(base, Deflate(filtered.substr(0, 50000), 15), 4000),
       true},
      // zlib inflates these, as it does for libpng.
      {"a window that cannot hold the image", WithImageData(base, Deflate(filtered, 9), 4000), false},
      {"a window smaller than its distances",
       WithImageData(base, SmallWindowHeader(Deflate(filtered, 15)), 4000), true},
      {"one-byte IDAT chunks", WithImageData(base, stream, 1), false},
      {"one IDAT chunk", WithImageData(base, stream, stream.size()), false},
  };
  for (const Case& c : cases) {
    for (const Decoded& fast : ExpectSameEveryWay(c.png, c.name))
      EXPECT_EQ(fast.FellBack, c.fallsBack) << c.name;
  }
}

// After the stream: a zero-length IDAT is fine for libpng, an IDAT after
// another chunk is its "Too many IDATs" (a warning): both reach libpng.
TEST(FastDecode, ChunksAfterTheImageDataReachLibpng) {
  const std::string base = PhotoPng(200, 100, 2, false, 8000);
  const std::vector<pngtest::Chunk> chunks = pngtest::Chunks(base);
  const pngtest::Chunk& end = chunks.back();
  ASSERT_EQ(end.type, "IEND");
  const std::string head = base.substr(0, end.offset), tail = base.substr(end.offset);
  const std::string empty = pngtest::MakeChunk("IDAT", "");
  const std::string text = pngtest::MakeChunk("tEXt", std::string("Comment\0after", 13));
  const std::pair<const char*, std::string> cases[] = {
      {"a zero-length IDAT", head + empty + tail},
      {"text, then an IDAT", head + text + pngtest::MakeChunk("IDAT", std::string(10, 'x')) + tail},
      {"a damaged IEND CRC", base.substr(0, base.size() - 1) + "X"},
      {"no IEND", head},
  };
  for (const auto& c : cases) ExpectSameEveryWay(c.second, c.first);
}

// Large images cross the ring of bands many times; interlaced ones too.
TEST(FastDecode, LargeImagesTakeTheSecondThread) {
  const std::pair<const char*, std::string> images[] = {
      {"RGBA 1200 x 900", PhotoPng(1200, 900, 6)},
      {"RGB 1000 x 700, interlaced", PhotoPng(1000, 700, 2, true)},
      {"grey 2000 x 1000", PhotoPng(2000, 1000, 0)},
  };
  for (const auto& image : images) {
    for (const Decoded& fast : ExpectSameEveryWay(image.second, image.first)) {
      EXPECT_FALSE(fast.FellBack) << image.first;
      EXPECT_TRUE(fast.EndRead) << image.first;
    }
    FastSettings threaded{Source::kMemory, 2, 0};
    EXPECT_EQ(DecodeFast(image.second, threaded).Path, int(FastDecodePath::kThreaded)) << image.first;
  }
}

// Below the size asked for, the image data pass unchanged.
TEST(FastDecode, SmallImagesPassTheirImageDataUnchanged) {
  const std::string png = PhotoPng(32, 32, 6);
  FastSettings settings{Source::kMemory, 0, 32 * 32 * 4 + 33};
  Decoded fast = DecodeFast(png, settings);
  EXPECT_EQ(fast.Path, int(FastDecodePath::kPlain));
  EXPECT_EQ(Difference(DecodePlain(png), fast), "");
}

// The reader's own bound on reads runs before every read, and its error
// stands (it is no fallback).
int gReads = 0;
void CountReads(png_structp png, size_t) {
  if (++gReads == 40) png_error(png, "enough reads");
}

TEST(FastDecode, BeforeReadSeesEveryRead) {
  const std::string png = PhotoPng(600, 400, 6, false, 3000);
  FastDecodeOptions options;
  options.Threads = 2;
  options.BeforeRead = CountReads;
  FastDecode* fast = NewFastDecode(reinterpret_cast<const unsigned char*>(png.data()), png.size(), options);
  ASSERT_NE(fast, nullptr);
  png_structp state = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(state);
  std::vector<unsigned char> row(600 * 4);
  volatile bool ended = false;
  if (setjmp(png_jmpbuf(state)) == 0) {
    AttachFastDecode(fast, state);
    png_read_info(state, info);
    png_read_update_info(state, info);
    for (int y = 0; y < 400; ++y) png_read_row(state, row.data(), nullptr);
    ended = true;
  }
  EXPECT_FALSE(ended);
  EXPECT_EQ(gReads, 40);
  EXPECT_FALSE(FastDecodeFellBack(fast));
  DeleteFastDecode(fast);
  png_destroy_read_struct(&state, &info, nullptr);
}

// A reader dropped halfway stops and joins the second thread.
TEST(FastDecode, DeletingMidImageStopsTheThread) {
  const std::string png = PhotoPng(1500, 1500, 6);
  FastDecodeOptions options;
  options.Threads = 2;
  options.MinFastBytes = 0;
  FastDecode* fast = NewFastDecode(reinterpret_cast<const unsigned char*>(png.data()), png.size(), options);
  ASSERT_NE(fast, nullptr);
  png_structp state = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(state);
  std::vector<unsigned char> row(1500 * 4);
  if (setjmp(png_jmpbuf(state)) == 0) {
    AttachFastDecode(fast, state);
    png_read_info(state, info);
    png_read_update_info(state, info);
    for (int y = 0; y < 3; ++y) png_read_row(state, row.data(), nullptr);
  }
  EXPECT_EQ(FastDecodePathTaken(fast), FastDecodePath::kThreaded);
  DeleteFastDecode(fast);
  png_destroy_read_struct(&state, &info, nullptr);
}

}  // namespace
