/*
 * Builds synthetic images and turns them into PNG data in memory. MakePhoto computes the colour,
 * alpha, grey and palette index planes together from layered noise, and EncodeKind picks a plane
 * and has libpng write it through Encode. MakeCgBI takes such a finished PNG and rewraps its
 * compressed rows as a raw deflate stream in newly built chunks. One generator state, started from
 * the seed, feeds the noise, so the number and order of draws decide the picture. Failures in
 * libpng or zlib that are detected here surface as std::runtime_error.
 */
#include "images.h"

#include <png.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace bench {

namespace {

// Zero maps to zero, so the state must start non-zero; the constant MakePhoto mixes in keeps seed
// 0 usable.
uint32_t Next(uint32_t& state) {  // xorshift32
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

// Smooth value noise: a random lattice, bilinear with a smoothstep.
class ValueNoise {
 public:
  // Two extra columns and rows guarantee At a right and a lower neighbour, even when the size is
  // no multiple of the cell: width 100 with cell 64 gives 3 columns, and x = 99 reads columns 1
  // and 2.
  ValueNoise(uint32_t cell, uint32_t width, uint32_t height, uint32_t& rng)
      : cell_(cell), columns_(width / cell + 2) {
    uint32_t rows = height / cell + 2;
    values_.resize(size_t(columns_) * rows);
    for (float& v : values_) v = float(Next(rng) % 65536) / 65535.0f;
  }
  // Blends the four lattice values around the point, so the result stays within 0 to 1. With cell
  // 64, x = 80 lies in column 1 at fraction 0.25, which Smooth turns into 0.15625. The coordinates
  // must lie inside the size given to the constructor.
  float At(uint32_t x, uint32_t y) const {
    uint32_t cx = x / cell_, cy = y / cell_;
    float fx = Smooth(float(x % cell_) / cell_), fy = Smooth(float(y % cell_) / cell_);
    const float* r0 = &values_[size_t(cy) * columns_ + cx];
    const float* r1 = r0 + columns_;
    float top = r0[0] + (r0[1] - r0[0]) * fx, bottom = r1[0] + (r1[1] - r1[0]) * fx;
    return top + (bottom - top) * fy;
  }

 private:
  // The slope is zero at 0 and 1, which avoids visible creases along the cell borders.
  static float Smooth(float t) { return t * t * (3 - 2 * t); }
  uint32_t cell_, columns_;
  std::vector<float> values_;
};

// The limits are tested before the cast, because converting an out-of-range float to uint8_t is
// undefined.
uint8_t Clamp8(float v) { return v <= 0 ? 0 : v >= 255 ? 255 : uint8_t(v + 0.5f); }

struct PngBuffer {
  std::string bytes;
};

void Append(png_structp png, png_bytep data, size_t length) {
  static_cast<PngBuffer*>(png_get_io_ptr(png))->bytes.append(reinterpret_cast<char*>(data), length);
}

// Expects tightly packed rows in PNG sample order; a palette, when given, must hold 256 entries,
// 768 bytes.
std::string Encode(uint32_t width, uint32_t height, int colorType, int depth, bool interlace,
                   const std::vector<uint8_t>& rows, const std::vector<uint8_t>* palette) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) throw std::runtime_error("libpng: no write state");
  PngBuffer out;
  // With the default error handling, an error in a later libpng call jumps back to here, where the
  // write state is freed before throwing.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng refused a benchmark image");
  }
  png_set_write_fn(png, &out, Append, nullptr);
  png_set_IHDR(png, info, width, height, depth, colorType,
               interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  if (palette) {
    png_color colors[256];
    for (int i = 0; i < 256; ++i) colors[i] = {(*palette)[3 * i], (*palette)[3 * i + 1], (*palette)[3 * i + 2]};
    png_set_PLTE(png, info, colors, 256);
  }
  png_write_info(png, info);
  size_t rowBytes = png_get_rowbytes(png, info);
  std::vector<png_bytep> pointers(height);
  for (uint32_t y = 0; y < height; ++y)
    pointers[y] = const_cast<png_bytep>(rows.data()) + size_t(y) * rowBytes;
  // Takes the whole image at once because libpng then runs the Adam7 passes itself; the same call
  // serves both layouts.
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out.bytes;
}

void PutU32(std::string& s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s.push_back(char((v >> shift) & 0xFF));
}

// Reads through unsigned char so bytes above 127 are not sign-extended. The caller must make sure
// four bytes exist at `at`.
uint32_t GetU32(const std::string& s, size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + at;
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// The length counts the data alone, while the CRC covers type and data. An empty IEND thus has
// length 0 and a CRC over its four letters.
void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutU32(out, uint32_t(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  PutU32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

}  // namespace

const char* KindName(ImageKind kind) {
  switch (kind) {
    case ImageKind::RGB: return "rgb";
    case ImageKind::RGBA: return "rgba";
    case ImageKind::Palette: return "palette";
    case ImageKind::Gray16: return "gray16";
    case ImageKind::Interlaced: return "interlaced";
  }
  return "?";
}

Photo MakePhoto(uint32_t width, uint32_t height, uint32_t seed) {
  Photo p;
  p.width = width;
  p.height = height;
  uint32_t rng = 0x9E3779B9u ^ seed;
  // Each lattice draws from `rng` as it is built, so changing the order or a cell size alters
  // everything drawn later.
  ValueNoise coarse(256, width, height, rng), middle(64, width, height, rng), fine(16, width, height, rng),
      red(512, width, height, rng), blue(384, width, height, rng), holes(96, width, height, rng);
  size_t n = size_t(width) * height;
  p.rgb.resize(n * 3);
  p.alpha.resize(n);
  p.gray16.resize(n);
  p.gray.resize(n);
  p.index.resize(n);
  p.palette.resize(256 * 3);
  // A fixed 3-3-2 bit palette that must match the packing of `index` below. Entry 109 has red 3,
  // green 3 and blue 1, giving 109, 109, 85.
  for (int i = 0; i < 256; ++i) {
    p.palette[3 * i] = uint8_t(((i >> 5) & 7) * 255 / 7);
    p.palette[3 * i + 1] = uint8_t(((i >> 2) & 7) * 255 / 7);
    p.palette[3 * i + 2] = uint8_t((i & 3) * 255 / 3);
  }
  const float cx = width / 2.0f, cy = height / 2.0f, radius = std::fmin(cx, cy);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      size_t i = size_t(y) * width + x;
      // The weights add up to 1, so `lum` stays within 0 to 1 and `level` within 20 to 235.
      float lum = 0.55f * coarse.At(x, y) + 0.3f * middle.At(x, y) + 0.15f * fine.At(x, y);
      float level = 20 + 215 * lum;
      // Sensor noise, triangular over +-12 levels a channel: PNG keeps about 60%
      // of the bytes and libpng writes some 15 MB/s, as for a photograph.
      float nr = float(int(Next(rng) % 13) + int(Next(rng) % 13) - 12), ng = float(int(Next(rng) % 13) + int(Next(rng) % 13) - 12),
            nb = float(int(Next(rng) % 13) + int(Next(rng) % 13) - 12);
      uint8_t r = Clamp8(level + (red.At(x, y) - 0.5f) * 90 + nr);
      uint8_t g = Clamp8(level + ng);
      uint8_t b = Clamp8(level + (blue.At(x, y) - 0.5f) * 90 + nb);
      p.rgb[3 * i] = r, p.rgb[3 * i + 1] = g, p.rgb[3 * i + 2] = b;
      // Opaque in the middle, fading to clear at the edges, with soft holes.
      float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) / radius;
      // At the centre the first term is 3.45, far above opaque; it falls to 1 at about d = 0.82
      // and to 0 at d = 1.15. A hole subtracts up to 3.36, enough to make even the centre nearly
      // clear.
      float a = (1.15f - d) * 3.0f - (holes.At(x, y) > 0.72f ? (holes.At(x, y) - 0.72f) * 12 : 0);
      p.alpha[i] = Clamp8(a * 255);
      // Scaling to 5 to 95% of the range leaves room for the noise, which keeps the low bytes
      // varied.
      float g16 = (0.05f + 0.9f * lum) * 65535 + float(int(Next(rng) % 257) - 128);
      p.gray16[i] = uint16_t(g16 <= 0 ? 0 : g16 >= 65535 ? 65535 : g16);
      // The weights sum to 256, so white stays 255 after the shift.
      p.gray[i] = uint8_t((77 * r + 151 * g + 28 * b) >> 8);
      // Keeps the top bits of each channel: 200, 100, 50 gives 6, 3, 0 and index 192 + 12 + 0 =
      // 204.
      p.index[i] = uint8_t((r >> 5) << 5 | (g >> 5) << 2 | (b >> 6));
    }
  }
  return p;
}

std::vector<uint8_t> RgbaPixels(const Photo& p) {
  size_t n = size_t(p.width) * p.height;
  std::vector<uint8_t> out(n * 4);
  for (size_t i = 0; i < n; ++i) {
    out[4 * i] = p.rgb[3 * i], out[4 * i + 1] = p.rgb[3 * i + 1], out[4 * i + 2] = p.rgb[3 * i + 2];
    out[4 * i + 3] = p.alpha[i];
  }
  return out;
}

// The RGB pixels that a decoder should produce from the Palette kind, for comparison.
std::vector<uint8_t> PalettePixels(const Photo& p) {
  size_t n = size_t(p.width) * p.height;
  std::vector<uint8_t> out(n * 3);
  for (size_t i = 0; i < n; ++i) std::memcpy(&out[3 * i], &p.palette[3 * p.index[i]], 3);
  return out;
}

std::string EncodeKind(const Photo& p, ImageKind kind) {
  switch (kind) {
    case ImageKind::RGB: return Encode(p.width, p.height, PNG_COLOR_TYPE_RGB, 8, false, p.rgb, nullptr);
    case ImageKind::RGBA:
      return Encode(p.width, p.height, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, RgbaPixels(p), nullptr);
    case ImageKind::Palette:
      return Encode(p.width, p.height, PNG_COLOR_TYPE_PALETTE, 8, false, p.index, &p.palette);
    case ImageKind::Gray16: {
      std::vector<uint8_t> rows(p.gray16.size() * 2);
      for (size_t i = 0; i < p.gray16.size(); ++i) {
        rows[2 * i] = uint8_t(p.gray16[i] >> 8);  // big-endian samples
        rows[2 * i + 1] = uint8_t(p.gray16[i]);
      }
      return Encode(p.width, p.height, PNG_COLOR_TYPE_GRAY, 16, false, rows, nullptr);
    }
    case ImageKind::Interlaced: return Encode(p.width, p.height, PNG_COLOR_TYPE_RGB, 8, true, p.rgb, nullptr);
  }
  return {};
}

// Keeps the filtered rows byte for byte and changes just their wrapping. Chunks other than IHDR
// and IDAT are dropped, so the input must not depend on a palette. `idatSize` must be above 0, or
// the loop writing the chunks would not advance.
std::string MakeCgBI(const std::string& png, size_t idatSize) {
  // The zlib stream of the IDAT chunks, inflated back to the filtered rows.
  std::string header, zdata;
  // Starts after the 8-byte signature; 12 is the length, type and CRC around the data. IDAT pieces
  // are joined because one zlib stream runs through them.
  for (size_t at = 8; at + 12 <= png.size();) {
    uint32_t length = GetU32(png, at);
    std::string type = png.substr(at + 4, 4);
    if (type == "IHDR") header = png.substr(at + 8, length);
    if (type == "IDAT") zdata += png.substr(at + 8, length);
    at += size_t(length) + 12;
  }
  std::string filtered;
  {
    z_stream in{};
    inflateInit(&in);
    in.next_in = reinterpret_cast<Bytef*>(zdata.data());
    in.avail_in = uInt(zdata.size());
    std::vector<unsigned char> piece(1 << 20);
    int rc;
    do {
      in.next_out = piece.data();
      in.avail_out = uInt(piece.size());
      rc = inflate(&in, Z_NO_FLUSH);
      filtered.append(reinterpret_cast<char*>(piece.data()), piece.size() - in.avail_out);
    } while (rc == Z_OK);
    // A truncated stream ends the loop with an error code instead of Z_STREAM_END, so it is caught
    // below.
    inflateEnd(&in);
    if (rc != Z_STREAM_END) throw std::runtime_error("MakeCgBI: broken image data");
  }
  // One raw deflate stream (no zlib header, no Adler-32), as CgBI writers make it.
  std::string raw;
  {
    z_stream out{};
    deflateInit2(&out, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // The bound makes room for the whole output, so a single Z_FINISH call must reach the end of
    // the stream.
    raw.resize(deflateBound(&out, uLong(filtered.size())));
    out.next_in = reinterpret_cast<Bytef*>(filtered.data());
    out.avail_in = uInt(filtered.size());
    out.next_out = reinterpret_cast<Bytef*>(raw.data());
    out.avail_out = uInt(raw.size());
    if (deflate(&out, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("MakeCgBI: deflate");
    raw.resize(out.total_out);
    deflateEnd(&out);
  }
  std::string cgbi(png, 0, 8);
  // The explicit length is needed because the data contains a zero byte, which would otherwise end
  // the string early.
  PutChunk(cgbi, "CgBI", std::string("\x50\x00\x20\x06", 4));
  PutChunk(cgbi, "IHDR", header);
  // substr shortens the last piece: 150 bytes at 64 a chunk give 64, 64 and 22.
  for (size_t at = 0; at < raw.size(); at += idatSize) PutChunk(cgbi, "IDAT", raw.substr(at, idatSize));
  PutChunk(cgbi, "IEND", "");
  return cgbi;
}

}  // namespace bench
