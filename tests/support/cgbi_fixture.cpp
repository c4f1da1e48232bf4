/*
 * Builds CgBI PNG data in memory along with the pixels a decoder should return, and takes PNG data
 * apart again for checking. Make computes each pixel, premultiplies it, stores it as BGRA and
 * filters the row; when all rows are done it deflates them as one raw stream, cuts that into IDAT
 * pieces and wraps them in chunks. Chunks walks finished bytes back into views, IdatData joins the
 * image data found there, and two inflate functions unpack a zlib stream or a series of raw
 * pieces. Deflate failures throw, while the readers report through their results.
 */
#include "cgbi_fixture.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace cgbi {

namespace {

const char kSignature[] = "\x89PNG\r\n\x1a\n";

void PutU32(std::string* out, uint32_t value) {
  out->push_back(char(value >> 24));
  out->push_back(char(value >> 16));
  out->push_back(char(value >> 8));
  out->push_back(char(value));
}

uint32_t GetU32(const std::string& s, size_t at) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data()) + at;
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Adding 127 before dividing rounds to nearest: c = 200, a = 128 gives 25727 / 255 = 100, and a =
// 0 gives 0.
uint8_t Premultiply(uint8_t c, uint8_t a) { return uint8_t((c * a + 127) / 255); }

// Straight RGBA of one pixel.
void PixelAt(Pattern pattern, uint32_t x, uint32_t y, uint32_t* seed, uint8_t px[4]) {
  switch (pattern) {
    case Pattern::Gradient:
      px[0] = uint8_t(x * 5);
      // Only green depends on y, in steps of 16 rows, so rows 0 to 15 hold the same pixels before
      // filtering.
      px[1] = uint8_t(x * 3 + (y / 16) * 40);
      px[2] = uint8_t(255 - x * 2);
      // The zero test comes first: x = 24 is a multiple of 4 but still transparent. Other values
      // wrap at 256, so x = 26 gives 264, stored as 8.
      px[3] = x % 7 == 3 ? 0 : x % 4 == 0 ? 255 : uint8_t(x * 9 + 30);
      break;
    case Pattern::Noise:
      // The generator's state lives with the caller and runs on from pixel to pixel, which makes
      // the noise repeatable. It must not start at zero, as shifts and XORs would keep it there.
      for (int i = 0; i < 3; ++i) {
        *seed ^= *seed << 13;
        *seed ^= *seed >> 17;
        *seed ^= *seed << 5;
        px[i] = uint8_t(*seed >> 11);
      }
      px[3] = 255;
      break;
    case Pattern::Flat: px[0] = 10, px[1] = 200, px[2] = 30, px[3] = 255; break;
  }
}

// Ties go to left, then up, then upper left, the order a PNG decoder also uses. For 10, 20, 15 the
// estimate is 15, so c is returned.
int Paeth(int a, int b, int c) {
  int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Filters one row of 4-byte pixels with the given PNG filter type.
void FilterRow(int type, const uint8_t* row, const uint8_t* prior, size_t n, std::string* out) {
  out->push_back(char(type));
  for (size_t i = 0; i < n; ++i) {
    // Neighbours outside the image count as zero. Prediction reads the unfiltered bytes of both
    // rows, which the decoder will have rebuilt by then.
    int left = i >= 4 ? row[i - 4] : 0, up = prior ? prior[i] : 0;
    int upLeft = i >= 4 && prior ? prior[i - 4] : 0;
    int predictor = 0;
    switch (type) {
      case 1: predictor = left; break;
      case 2: predictor = up; break;
      case 3: predictor = (left + up) / 2; break;
      case 4: predictor = Paeth(left, up, upLeft); break;
    }
    // The difference wraps modulo 256: 5 with predictor 10 is stored as 251, and adding 10 back
    // gives 5.
    out->push_back(char(uint8_t(row[i] - predictor)));
  }
}

std::string RawDeflate(const std::string& data, int level) {
  // Negative window bits make zlib write raw deflate, with no header or checksum.
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  // Room for the worst case lets a single Z_FINISH call complete the stream.
  std::string out(deflateBound(&z, data.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = uInt(data.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = uInt(out.size());
  int rc = deflate(&z, Z_FINISH);
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

std::string CgBIChunk() { return Chunk("CgBI", std::string("\x50\x00\x20\x06", 4)); }

}  // namespace

// The CRC covers type and data but not the length. Empty data leaves it unchanged, because data()
// is not null.
std::string Chunk(const std::string& type, const std::string& data) {
  std::string out;
  PutU32(&out, uint32_t(data.size()));
  out += type;
  out += data;
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), uInt(type.size()));
  crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size()));
  PutU32(&out, uint32_t(crc));
  return out;
}

Fixture Make(const Options& o) {
  Fixture f;
  f.width = o.width;
  f.height = o.height;
  size_t rowBytes = size_t(o.width) * 4;
  std::vector<uint8_t> row(rowBytes), prior(rowBytes);
  f.rgba.resize(rowBytes * o.height);
  f.filtered.reserve((rowBytes + 1) * o.height);
  uint32_t seed = 0x9E3779B9u;
  for (uint32_t y = 0; y < o.height; ++y) {
    for (uint32_t x = 0; x < o.width; ++x) {
      uint8_t px[4];
      PixelAt(o.pattern, x, y, &seed, px);
      uint8_t r = Premultiply(px[0], px[3]), g = Premultiply(px[1], px[3]);
      uint8_t b = Premultiply(px[2], px[3]);
      uint8_t* stored = &row[size_t(x) * 4];
      stored[0] = b, stored[1] = g, stored[2] = r, stored[3] = px[3];
      uint8_t* expect = &f.rgba[(size_t(y) * o.width + x) * 4];
      expect[0] = r, expect[1] = g, expect[2] = b, expect[3] = px[3];
    }
    // Cycling through the five filter types exercises them all once there are five rows.
    FilterRow(int(y % 5), row.data(), y ? prior.data() : nullptr, rowBytes, &f.filtered);
    // The finished row becomes prior; the other buffer is overwritten in full by the next row.
    row.swap(prior);
  }

  std::string stream = RawDeflate(f.filtered, o.level);
  // idatSize must be above zero for the loop to advance. A 2500-byte stream at 1024 gives pieces
  // of 1024, 1024 and 452.
  for (size_t at = 0; at < stream.size(); at += o.idatSize) f.idats.push_back(stream.substr(at, o.idatSize));

  std::string header;
  PutU32(&header, o.width);
  PutU32(&header, o.height);
  header += std::string("\x08\x06\x00\x00\x00", 5);

  f.png.assign(kSignature, 8);
  if (o.cgbiChunks > 0) f.png += CgBIChunk();
  f.png += Chunk("IHDR", header);
  // Even-numbered extras go here and odd ones before IEND: with four chunks, 2 and 4 follow IHDR
  // and 3 comes last.
  for (int i = 2; i <= o.cgbiChunks; i += 2) f.png += CgBIChunk();
  for (const auto& c : o.before) f.png += Chunk(c.first, c.second);
  for (const std::string& idat : f.idats) f.png += Chunk("IDAT", idat);
  for (const auto& c : o.after) f.png += Chunk(c.first, c.second);
  for (int i = 3; i <= o.cgbiChunks; i += 2) f.png += CgBIChunk();
  f.png += Chunk("IEND", "");
  f.png += o.trailer;
  return f;
}

// CRCs are read but not compared. On false, the chunks found before the break stay in the list.
bool Chunks(const std::string& png, std::vector<ChunkView>* chunks) {
  chunks->clear();
  if (png.size() < 8 || png.compare(0, 8, kSignature, 8) != 0) return false;
  size_t at = 8;
  while (at < png.size()) {
    if (png.size() - at < 12) return false;
    uint32_t length = GetU32(png, at);
    // Subtracting from the remaining size, known to be at least 12 here, avoids the overflow that
    // adding to length could cause.
    if (length > png.size() - at - 12) return false;
    ChunkView c;
    c.type = png.substr(at + 4, 4);
    c.data = png.substr(at + 8, length);
    c.crc = GetU32(png, at + 8 + length);
    c.raw = png.substr(at, size_t(length) + 12);
    chunks->push_back(c);
    at += size_t(length) + 12;
  }
  return true;
}

std::string IdatData(const std::string& png) {
  std::vector<ChunkView> chunks;
  std::string data;
  Chunks(png, &chunks);
  for (const ChunkView& c : chunks)
    if (c.type == "IDAT") data += c.data;
  return data;
}

bool InflateZlib(const std::string& stream, std::string* out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  out->clear();
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = uInt(stream.size());
  std::vector<char> piece(1 << 16);
  int rc;
  do {
    z.next_out = reinterpret_cast<Bytef*>(piece.data());
    z.avail_out = uInt(piece.size());
    rc = inflate(&z, Z_NO_FLUSH);
    // Truncated input ends the loop too: inflate can make no progress and returns Z_BUF_ERROR. The
    // output so far stays in out.
    out->append(piece.data(), piece.size() - z.avail_out);
  } while (rc == Z_OK);
  bool whole = rc == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  return whole;
}

int InflateRawChunks(const std::vector<std::string>& chunks, int windowBits, std::string* out) {
  // One inflate state serves all chunks, so its window carries history from one to the next.
  z_stream z{};
  if (inflateInit2(&z, windowBits) != Z_OK) return Z_STREAM_ERROR;
  out->clear();
  int rc = Z_OK;
  for (const std::string& chunk : chunks) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
    z.avail_in = uInt(chunk.size());
    std::vector<char> own(chunk.size() * 1100 + 64);  // the most deflate can expand to
    z.next_out = reinterpret_cast<Bytef*>(own.data());
    z.avail_out = uInt(own.size());
    rc = inflate(&z, Z_SYNC_FLUSH);
    out->append(own.data(), own.size() - z.avail_out);
    // Z_BUF_ERROR only means no progress, as with an empty chunk, so the next one is tried. Stream
    // end or a real error stops here.
    if (rc != Z_OK && rc != Z_BUF_ERROR) break;
  }
  inflateEnd(&z);
  return rc;
}

}  // namespace cgbi
