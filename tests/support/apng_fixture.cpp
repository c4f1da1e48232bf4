/*
 * Builds animated PNG files in memory from frame descriptions, along with damaged variants whose
 * faults are known. ApngChunks turns an ApngImage into a list of chunks and JoinChunks turns that
 * list into file bytes. Between the two steps a fixture can alter, drop or renumber chunks, and
 * the lengths and CRCs are added afterwards. The fixture list is built on the first ApngFixtures
 * call and shared by later ones; its pixels come from seeded generators, so they are the same on
 * each run.
 */
#include "apng_fixture.h"

#include <zlib.h>

#include <cstdlib>
#include <stdexcept>

#include "png_chunks.h"

namespace pngtest {
namespace {

const std::string kSignature("\x89PNG\r\n\x1a\n", 8);

// Big-endian, as PNG stores integers: U32(258) gives the bytes 0, 0, 1, 2.
std::string U32(uint32_t v) { return std::string({char(v >> 24), char(v >> 16), char(v >> 8), char(v)}); }
std::string U16(uint16_t v) { return std::string({char(v >> 8), char(v)}); }

// The zlib stream of rows of rowBytes bytes each, every row unfiltered.
std::string ImageData(const std::vector<uint8_t>& pixels, size_t rowBytes) {
  std::string filtered;
  // pixels must hold whole rows, or the last append reads past its end, and rowBytes must not be
  // 0, or the loop never advances. A 3 x 2 RGBA image has 24 bytes in rows of 12 and becomes 26
  // with the filter bytes.
  for (size_t at = 0; at < pixels.size(); at += rowBytes) {
    filtered += '\0';
    filtered.append(reinterpret_cast<const char*>(pixels.data() + at), rowBytes);
  }
  uLongf size = compressBound(static_cast<uLong>(filtered.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(filtered.data()),
                static_cast<uLong>(filtered.size()), 9) != Z_OK)
    throw std::runtime_error("compress2 failed");
  // compressBound gave the worst case; compress2 has since set size to the real length, so this
  // drops the unused tail.
  out.resize(size);
  return out;
}

std::vector<std::string> Pieces(const std::string& data, size_t size) {
  // Data that fits, even empty data, stays one piece, so a stream gets at least one chunk.
  // Otherwise the last piece takes the rest: 40 bytes cut at 17 give 17, 17 and 6.
  if (size == 0 || data.size() <= size) return {data};
  std::vector<std::string> pieces;
  for (size_t at = 0; at < data.size(); at += size) pieces.push_back(data.substr(at, size));
  return pieces;
}

std::string FrameControlData(uint32_t sequence, const ApngFrame& f) {
  // 26 bytes with the sequence number first. Code that patches an fcTL relies on this order: the
  // number at 0, width at 4, height at 8, x at 12, y at 16.
  return U32(sequence) + U32(f.width) + U32(f.height) + U32(f.x) + U32(f.y) + U16(f.delayNumerator) +
         U16(f.delayDenominator) + std::string({char(f.dispose), char(f.blend)});
}

// Gives fcTL and fdAT chunks their sequence numbers again, 0 upwards.
void Renumber(std::vector<RawChunk>& chunks) {
  // Only the first four bytes of a chunk change; the image data behind the number in an fdAT
  // stays.
  uint32_t next = 0;
  for (RawChunk& c : chunks)
    if (c.type == "fcTL" || c.type == "fdAT") c.data.replace(0, 4, U32(next++));
}

// nth counts from 0 among chunks of this type, since it is decremented only when the type matches.
// A missing chunk throws, so callers can use the result as an index unchecked.
size_t IndexOf(const std::vector<RawChunk>& chunks, const std::string& type, int nth) {
  for (size_t i = 0; i < chunks.size(); ++i)
    if (chunks[i].type == type && nth-- == 0) return i;
  throw std::runtime_error("fixture has no such chunk: " + type);
}

// Deterministic pixels: colours from a small generator, alphas that are
// often 0 or opaque and sometimes neither.
struct Pixels {
  uint32_t state;
  uint32_t Next() {
    // Unsigned arithmetic wraps at 32 bits, and the upper 16 bits are the result. From state 1 the
    // next state is 1103527590 and the value returned is 16838.
    state = state * 1103515245u + 12345u;
    return state >> 16;
  }
  std::vector<uint8_t> Rgba8(uint32_t width, uint32_t height) {
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < width * height; ++i) {
      for (int c = 0; c < 3; ++c) out.push_back(uint8_t(Next()));
      uint32_t kind = Next() % 3;
      // The last case gives 1 to 254, so it never repeats 0 or 255. It also draws once more than
      // the others, so the number of draws varies by pixel.
      out.push_back(kind == 0 ? 0 : kind == 1 ? 255 : uint8_t(1 + Next() % 254));
    }
    return out;
  }
  std::vector<uint8_t> Rgba16(uint32_t width, uint32_t height) {
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < width * height; ++i) {
      for (int c = 0; c < 3; ++c) {
        uint32_t v = Next();
        out.push_back(uint8_t(v >> 8));
        out.push_back(uint8_t(v));
      }
      uint32_t kind = Next() % 3;
      // A partial alpha lies between 1 and 65534; like the colours it is stored high byte first.
      uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 0xFFFF : 1 + Next() % 0xFFFE;
      out.push_back(uint8_t(alpha >> 8));
      out.push_back(uint8_t(alpha));
    }
    return out;
  }
  std::vector<uint8_t> Indexes(uint32_t width, uint32_t height, uint32_t colours) {
    std::vector<uint8_t> out;
    // colours must not be 0, and at most 256 for an index to fit its byte; 5 gives indexes 0 to 4.
    for (uint32_t i = 0; i < width * height; ++i) out.push_back(uint8_t(Next() % colours));
    return out;
  }
};

ApngFrame Frame(uint32_t width, uint32_t height, uint32_t x, uint32_t y, uint8_t dispose, uint8_t blend,
                std::vector<uint8_t> pixels, uint16_t delayNumerator = 1, uint16_t delayDenominator = 10) {
  ApngFrame f;
  f.width = width;
  f.height = height;
  f.x = x;
  f.y = y;
  f.dispose = dispose;
  f.blend = blend;
  f.pixels = std::move(pixels);
  f.delayNumerator = delayNumerator;
  f.delayDenominator = delayDenominator;
  return f;
}

// These values go unchanged into the last two bytes of an fcTL, so they must stay the APNG
// format's own numbers.
enum : uint8_t { kNone = 0, kBackground = 1, kPrevious = 2 };
enum : uint8_t { kSource = 0, kOver = 1 };

// Every dispose op after both blend ops, frames overlapping at offsets; one
// delay with the denominator 0.
ApngImage OpsImage() {
  Pixels p{1};
  ApngImage image;
  image.width = 8;
  image.height = 6;
  // A braced list is evaluated left to right, so the frames draw from p in the order written;
  // moving or resizing one changes the pixels of those after it. APNG reads a delay denominator of
  // 0 as 100, so 5 over 0 means 0.05 seconds.
  image.frames = {
      Frame(8, 6, 0, 0, kNone, kSource, p.Rgba8(8, 6)),
      Frame(4, 3, 2, 1, kBackground, kOver, p.Rgba8(4, 3), 5, 0),
      Frame(5, 4, 3, 2, kPrevious, kOver, p.Rgba8(5, 4)),
      Frame(3, 3, 0, 3, kPrevious, kSource, p.Rgba8(3, 3)),
      Frame(6, 2, 1, 0, kNone, kOver, p.Rgba8(6, 2)),
      Frame(8, 6, 0, 0, kBackground, kOver, p.Rgba8(8, 6), 3, 2),
      Frame(2, 2, 6, 4, kNone, kSource, p.Rgba8(2, 2)),
  };
  return image;
}

// The default image is not a frame; the first frame is disposed to
// "previous"; image data cut into many chunks; played twice.
ApngImage HiddenDefaultImage() {
  Pixels p{2};
  ApngImage image;
  image.width = 6;
  image.height = 5;
  image.plays = 2;
  image.hiddenDefault = true;
  image.defaultPixels = p.Rgba8(6, 5);
  image.frames = {
      Frame(6, 5, 0, 0, kPrevious, kSource, p.Rgba8(6, 5), 1, 0),
      Frame(3, 2, 1, 1, kNone, kOver, p.Rgba8(3, 2), 0, 0),
      Frame(2, 4, 4, 1, kBackground, kSource, p.Rgba8(2, 4), 100, 1000),
  };
  // The limit counts image data only: a full fdAT holds 21 bytes here, 4 of them its sequence
  // number.
  image.dataChunkSize = 17;
  return image;
}

ApngImage Rgba16Image() {
  Pixels p{3};
  ApngImage image;
  image.width = 5;
  image.height = 4;
  // Has to agree with the Rgba16 pixels below: a pixel is then 8 bytes, and the first frame is 4
  // rows of 40.
  image.bitDepth = 16;
  image.frames = {
      Frame(5, 4, 0, 0, kNone, kSource, p.Rgba16(5, 4)),
      Frame(3, 2, 2, 2, kPrevious, kOver, p.Rgba16(3, 2)),
      Frame(2, 2, 0, 0, kBackground, kOver, p.Rgba16(2, 2)),
      Frame(4, 3, 1, 1, kNone, kOver, p.Rgba16(4, 3)),
  };
  return image;
}

// Palette frames with transparency: the reader expands them to RGBA.
ApngImage PaletteImage() {
  Pixels p{4};
  ApngImage image;
  image.width = 6;
  image.height = 4;
  image.colorType = 3;
  // Five RGB triples, matching the 5 passed to Indexes below; with fewer colours some indexes
  // would fall outside the palette.
  image.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 250, 250, 250, 10, 20, 30};
  image.paletteAlpha = {255, 128, 0, 40};  // the fifth colour is opaque
  image.frames = {
      Frame(6, 4, 0, 0, kNone, kSource, p.Indexes(6, 4, 5)),
      Frame(3, 2, 2, 1, kNone, kOver, p.Indexes(3, 2, 5)),
      Frame(4, 2, 0, 2, kBackground, kSource, p.Indexes(4, 2, 5)),
      Frame(2, 3, 4, 0, kPrevious, kOver, p.Indexes(2, 3, 5)),
  };
  return image;
}

ApngImage SingleFrameImage() {
  Pixels p{5};
  ApngImage image;
  image.width = 3;
  image.height = 2;
  image.plays = 1;
  // A lone frame still gets its acTL and fcTL, but its pixels go into IDAT and no fdAT is written.
  image.frames = {Frame(3, 2, 0, 0, kNone, kSource, p.Rgba8(3, 2), 2, 1)};
  return image;
}

// The base of the damaged ones: three frames on 4 x 4.
ApngImage SmallImage() {
  // The uncut chunks are IHDR, acTL, fcTL 0, IDAT, fcTL 1, fdAT 2, fcTL 3, fdAT 4, IEND. The
  // damaged fixtures pick chunks by this layout, so a change here can shift what they damage.
  Pixels p{6};
  ApngImage image;
  image.width = 4;
  image.height = 4;
  image.frames = {
      Frame(4, 4, 0, 0, kNone, kSource, p.Rgba8(4, 4)),
      Frame(2, 2, 1, 1, kBackground, kOver, p.Rgba8(2, 2)),
      Frame(3, 1, 0, 3, kNone, kSource, p.Rgba8(3, 1)),
  };
  return image;
}

ApngFixture Valid(const char* name, ApngImage image) {
  // The bytes must be made first, because the next line moves image away.
  std::string bytes = ApngBytes(image);
  return ApngFixture{name, std::move(image), std::move(bytes), nullptr};
}

std::vector<ApngFixture> MakeFixtures() {
  std::vector<ApngFixture> all = {
      Valid("dispose-and-blend-ops", OpsImage()), Valid("hidden-default-image", HiddenDefaultImage()),
      Valid("rgba16-at-offsets", Rgba16Image()),  Valid("palette-with-alpha", PaletteImage()),
      Valid("single-frame", SingleFrameImage()),
  };

  {  // the last frame's fdAT jumps a number
    ApngImage image = SmallImage();
    std::vector<RawChunk> chunks = ApngChunks(image);
    // Index 1 is the second fdAT, which belongs to the third frame because the first frame's data
    // is in IDAT.
    chunks[IndexOf(chunks, "fdAT", 1)].data.replace(0, 4, U32(5));
    all.push_back(
        {"sequence-number-skipped", image, JoinChunks(chunks), "fdAT sequence number 5 where 4 is due"});
  }
  {  // the second frame reaches one pixel past the right edge
    ApngImage image = SmallImage();
    // The width stays 2, so the pixel rows still fit the frame and only its position is wrong.
    image.frames[1].x = 3;
    all.push_back(
        {"frame-outside-canvas", image, ApngBytes(image), "frame 1 spans x 3 to 5 on a width of 4"});
  }
  {  // acTL promises one frame more than there is
    ApngImage image = SmallImage();
    std::vector<RawChunk> chunks = ApngChunks(image);
    // The first four bytes are the frame count; the play count behind them stays.
    chunks[IndexOf(chunks, "acTL", 0)].data.replace(0, 4, U32(4));
    all.push_back(
        {"frame-count-mismatch", image, JoinChunks(chunks), "acTL declares 4 frames, the file has 3"});
  }
  {  // the second frame's image data without its fcTL; count and sequence
     // numbers agree with what is left
    ApngImage image = SmallImage();
    std::vector<RawChunk> chunks = ApngChunks(image);
    chunks.erase(chunks.begin() + IndexOf(chunks, "fcTL", 1));
    chunks[IndexOf(chunks, "acTL", 0)].data.replace(0, 4, U32(2));
    // What is left carries 0, 2, 3, 4 and becomes 0, 1, 2, 3, so a reader meets no sequence gap
    // before the fault meant here.
    Renumber(chunks);
    all.push_back({"missing-fcTL", image, JoinChunks(chunks), "fdAT after the default image with no fcTL"});
  }
  return all;
}

}  // namespace

std::string ApngWithFirstFrameField(const ApngImage& image, size_t field, uint32_t value) {
  std::vector<RawChunk> chunks = ApngChunks(image);
  // The 4 skips the sequence number, so field 8 replaces bytes 12 to 15, the x offset. Four bytes
  // are always written, so the 16-bit delays cannot be set singly. An image without frames throws
  // in IndexOf.
  chunks[IndexOf(chunks, "fcTL", 0)].data.replace(4 + field, 4, U32(value));
  return JoinChunks(chunks);
}

// Any colour type but 3 is taken as four channels: 4 bytes at depth 8, 8 at depth 16.
size_t ApngPixelBytes(const ApngImage& image) { return image.colorType == 3 ? 1 : 4 * (image.bitDepth / 8); }

std::vector<RawChunk> ApngChunks(const ApngImage& image) {
  std::vector<RawChunk> chunks;
  // The closing zeros are the compression, filter and interlace methods; ImageData writes plain
  // rows, so no interlacing may be declared.
  chunks.push_back({"IHDR", U32(image.width) + U32(image.height) +
                                std::string({char(image.bitDepth), char(image.colorType), 0, 0, 0})});
  if (!image.palette.empty())
    chunks.push_back({"PLTE", std::string(image.palette.begin(), image.palette.end())});
  // PNG wants tRNS after PLTE and both before the first IDAT.
  if (!image.paletteAlpha.empty())
    chunks.push_back({"tRNS", std::string(image.paletteAlpha.begin(), image.paletteAlpha.end())});
  // A hidden default image is not in frames, so it is not counted here.
  chunks.push_back({"acTL", U32(uint32_t(image.frames.size())) + U32(image.plays)});

  const size_t pixel = ApngPixelBytes(image);
  uint32_t sequence = 0;
  // The first frame that goes into fdAT: 0 after a hidden default image, 1 once frames[0] has gone
  // into IDAT.
  size_t next = 0;
  if (image.hiddenDefault) {
    for (const std::string& piece :
         Pieces(ImageData(image.defaultPixels, image.width * pixel), image.dataChunkSize))
      chunks.push_back({"IDAT", piece});
  } else if (!image.frames.empty()) {
    const ApngFrame& first = image.frames[0];
    chunks.push_back({"fcTL", FrameControlData(sequence++, first)});
    for (const std::string& piece : Pieces(ImageData(first.pixels, first.width * pixel), image.dataChunkSize))
      chunks.push_back({"IDAT", piece});
    next = 1;
  }
  for (; next < image.frames.size(); ++next) {
    const ApngFrame& f = image.frames[next];
    chunks.push_back({"fcTL", FrameControlData(sequence++, f)});
    // Each piece takes its own number: three pieces after fcTL 1 get 2, 3 and 4.
    for (const std::string& piece : Pieces(ImageData(f.pixels, f.width * pixel), image.dataChunkSize))
      chunks.push_back({"fdAT", U32(sequence++) + piece});
  }
  chunks.push_back({"IEND", ""});
  return chunks;
}

std::string JoinChunks(const std::vector<RawChunk>& chunks) {
  std::string png = kSignature;
  for (const RawChunk& c : chunks) png += MakeChunk(c.type, c.data);
  return png;
}

std::string ApngBytes(const ApngImage& image) { return JoinChunks(ApngChunks(image)); }

const std::vector<ApngFixture>& ApngFixtures() {
  // Built once and kept until the program ends, so references into it stay valid. If building
  // throws, the next call tries again.
  static const std::vector<ApngFixture> fixtures = MakeFixtures();
  return fixtures;
}

const ApngFixture& ApngFixtureNamed(const std::string& name) {
  // Compares the text, not the pointers; an unknown name throws.
  for (const ApngFixture& f : ApngFixtures())
    if (name == f.name) return f;
  throw std::runtime_error("no APNG fixture named " + name);
}

}  // namespace pngtest
