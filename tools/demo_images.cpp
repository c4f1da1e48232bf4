/*
 * Builds the demo's inputs in memory: pixels from formulas, an ICC profile assembled byte by byte
 * and a PNG in the CgBI variant. The image builders append pixels row by row from the top, the
 * order that the At lookup depends on. MakeCgbi takes such an image through Premultiplied, filters
 * and deflates the rows, then wraps the result in chunks. The calls share no state; results come
 * back by value, except the palette that TileImage also hands out through its reference
 * parameters.
 */
#include "demo_images.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "png_bytes.h"
#include "pngzux/host_types.h"

bool DemoImage::Opaque() const {
  for (const Rgba& pixel : pixels)
    if (pixel.alpha != 255) return false;
  return true;
}

DemoImage GradientImage(int width, int height, bool soft) {
  DemoImage image;
  image.width = width;
  image.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Dividing by width - 1 makes the last column exactly 255: a width of 5 gives 0, 63, 127,
      // 191, 255. A single column would divide by zero, so it takes 0.
      const int fx = width > 1 ? x * 255 / (width - 1) : 0;
      const int fy = height > 1 ? y * 255 / (height - 1) : 0;
      uint8_t alpha = 255;
      if (soft) {
        // Opaque inside 60% of the oval's radius, transparent outside it.
        const double dx = (x + 0.5 - width / 2.0) / (width / 2.0);
        const double dy = (y + 0.5 - height / 2.0) / (height / 2.0);
        const double d = std::sqrt(dx * dx + dy * dy);
        // At d = 0.9 the ratio is 0.25 and alpha 64. Beyond d = 1 it turns negative, and without
        // the clamp the cast would wrap it into a wrong alpha.
        alpha = static_cast<uint8_t>(std::lround(255 * std::clamp((1.0 - d) / 0.4, 0.0, 1.0)));
      }
      image.pixels.push_back({static_cast<uint8_t>(fx), static_cast<uint8_t>(fy),
                              static_cast<uint8_t>(255 - (fx + fy) / 2), alpha});
    }
  }
  return image;
}

DemoImage TileImage(int width, int height, std::vector<uint32_t>& colours, std::vector<int>& alphas) {
  // Whatever the caller's vectors held is replaced. Both lists need the same length, since one
  // index picks from both.
  colours = {0xFFFFFF, 0xE03030, 0x30A040, 0x2040E0, 0xF0C020, 0x202020};
  alphas = {255, 0, 128, 255, 64, 255};
  DemoImage image;
  image.width = width;
  image.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Tiles are 8 by 8 pixels and colours repeat along diagonals: x = 20, y = 9 gives 2 + 1 = 3,
      // the fourth colour.
      const size_t i = static_cast<size_t>(x / 8 + y / 8) % colours.size();
      const uint32_t c = colours[i];
      image.pixels.push_back({RedOf(c), GreenOf(c), BlueOf(c), static_cast<uint8_t>(alphas[i])});
    }
  }
  return image;
}

// The weights add up to 256, so white stays 255 and the sum cannot overflow a byte; the division
// rounds down, taking pure red to 76.
uint8_t GreyOf(Rgba c) { return static_cast<uint8_t>((77 * c.red + 151 * c.green + 28 * c.blue) / 256); }

namespace {

void Pad4(std::string& bytes) {
  while (bytes.size() % 4) bytes.push_back('\0');
}

// s15Fixed16Number
void AppendFixed(std::string& bytes, double value) {
  // Rounded to a signed number first, so a negative value would become two's complement; 0.9642
  // becomes 63190.
  AppendBigEndian32(bytes, static_cast<uint32_t>(static_cast<int32_t>(std::lround(value * 65536))));
}

std::string XyzTag(double x, double y, double z) {
  // The explicit length keeps the four zero bytes, which a plain C string would lose.
  std::string tag("XYZ \0\0\0\0", 8);
  AppendFixed(tag, x);
  AppendFixed(tag, y);
  AppendFixed(tag, z);
  return tag;
}

}  // namespace

std::string DemoIccProfile(const std::string& description) {
  std::string desc("desc\0\0\0\0", 8);
  AppendBigEndian32(desc, static_cast<uint32_t>(description.size() + 1));
  desc += description;
  desc.push_back('\0');
  desc.append(4 + 4 + 2 + 1 + 67, '\0');  // no Unicode or ScriptCode description
  std::string cprt = std::string("text\0\0\0\0", 8) + "No copyright, use freely" + '\0';
  std::string curve("curv\0\0\0\0", 8);
  AppendBigEndian32(curve, 1);
  curve += std::string("\x02\x33", 2);  // gamma 2.2 as u8Fixed8

  struct Tag {
    const char* signature;
    std::string data;
  };
  // sRGB primaries adapted to the D50 illuminant of the profile connection space.
  const std::vector<Tag> tags = {
      {"desc", desc},
      {"cprt", cprt},
      {"wtpt", XyzTag(0.9642, 1.0, 0.8249)},
      {"rXYZ", XyzTag(0.4361, 0.2225, 0.0139)},
      {"gXYZ", XyzTag(0.3851, 0.7169, 0.0971)},
      {"bXYZ", XyzTag(0.1431, 0.0606, 0.7141)},
      {"rTRC", curve},
      {"gTRC", curve},
      {"bTRC", curve},
  };
  std::string table, body;
  // Tag data starts after the header, the tag count and 12 bytes per table entry: 240 for these
  // nine tags, already a multiple of 4.
  const size_t bodyStart = 128 + 4 + 12 * tags.size();
  AppendBigEndian32(table, static_cast<uint32_t>(tags.size()));
  for (const Tag& tag : tags) {
    table += tag.signature;
    AppendBigEndian32(table, static_cast<uint32_t>(bodyStart + body.size()));
    // The size goes in without padding, while the next offset counts it: a curve is listed as 14
    // bytes but takes up 16.
    AppendBigEndian32(table, static_cast<uint32_t>(tag.data.size()));
    body += tag.data;
    Pad4(body);
  }

  std::string header;
  AppendBigEndian32(header, static_cast<uint32_t>(bodyStart + body.size()));
  header += std::string("\0\0\0\0", 4);                           // preferred CMM
  header += std::string("\x02\x10\0\0", 4);                       // version 2.1
  header += "mntrRGB XYZ ";                                       // display, RGB data, XYZ connection space
  header += std::string("\x07\xe8\0\x01\0\x01\0\0\0\0\0\0", 12);  // 2024-01-01 00:00:00
  header += "acsp";
  // Fills the 40 bytes so far up to offset 64, where the rendering intent belongs. A longer header
  // would make the unsigned subtraction wrap.
  header.append(64 - header.size(), '\0');  // platform, flags, device, attributes
  AppendBigEndian32(header, 0);             // perceptual
  AppendFixed(header, 0.9642);              // D50
  AppendFixed(header, 1.0);
  AppendFixed(header, 0.8249);
  header.append(128 - header.size(), '\0');  // creator, profile ID, reserved
  return header + table + body;
}

DemoImage Premultiplied(const DemoImage& image) {
  DemoImage out = image;
  for (Rgba& p : out.pixels) {
    // Adding 127 rounds to the nearest value; alpha 255 leaves a colour unchanged and alpha 0
    // makes it 0.
    p.red = static_cast<uint8_t>((p.red * p.alpha + 127) / 255);
    p.green = static_cast<uint8_t>((p.green * p.alpha + 127) / 255);
    p.blue = static_cast<uint8_t>((p.blue * p.alpha + 127) / 255);
  }
  return out;
}

std::string MakeCgbi(const DemoImage& image, int idatCount) {
  // Rows as stored: filter byte, then BGRA; odd rows use the Sub filter, so
  // the filter bytes the conversion must keep are not all zero.
  const DemoImage stored = Premultiplied(image);
  std::string raw;
  for (int y = 0; y < image.height; ++y) {
    std::string row;
    for (int x = 0; x < image.width; ++x) {
      const Rgba p = stored.At(x, y);
      row += {static_cast<char>(p.blue), static_cast<char>(p.green), static_cast<char>(p.red),
              static_cast<char>(p.alpha)};
    }
    const bool sub = y % 2 == 1;
    raw.push_back(sub ? 1 : 0);
    // Differences come from the unfiltered row, 4 bytes back for one pixel, and wrap modulo 256:
    // 10 after 250 is stored as 16.
    for (size_t i = 0; i < row.size(); ++i)
      raw.push_back(sub && i >= 4 ? static_cast<char>(row[i] - row[i - 4]) : row[i]);
  }

  z_stream stream{};
  if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("zlib could not start a raw deflate stream");
  // Room for the worst case lets the single deflate call below finish the stream.
  std::string compressed(deflateBound(&stream, static_cast<uLong>(raw.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(&raw[0]);
  stream.avail_in = static_cast<uInt>(raw.size());
  stream.next_out = reinterpret_cast<Bytef*>(&compressed[0]);
  stream.avail_out = static_cast<uInt>(compressed.size());
  const int result = deflate(&stream, Z_FINISH);
  compressed.resize(stream.total_out);
  deflateEnd(&stream);
  // Checked only after deflateEnd, so the throw does not leak zlib's state.
  if (result != Z_STREAM_END) throw std::runtime_error("zlib could not compress the CgBI rows");

  std::string ihdr;
  AppendBigEndian32(ihdr, static_cast<uint32_t>(image.width));
  AppendBigEndian32(ihdr, static_cast<uint32_t>(image.height));
  ihdr += std::string("\x08\x06\0\0\0", 5);  // 8-bit RGBA, no interlace
  std::string png(kPngSignature, 8);
  png += PngChunkBytes("CgBI", std::string("\x50\x00\x20\x06", 4));
  png += PngChunkBytes("IHDR", ihdr);
  // The extra byte keeps the step above zero and the chunks at idatCount or fewer: 100 bytes in 3
  // parts go out as 34, 34 and 32. idatCount must be positive.
  const size_t part = compressed.size() / idatCount + 1;
  for (size_t pos = 0; pos < compressed.size(); pos += part)
    png += PngChunkBytes("IDAT", compressed.substr(pos, part));
  png += PngChunkBytes("IEND", "");
  return png;
}
