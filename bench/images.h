// The benchmark images: photo-like pixels made from a fixed seed, and the
// PNG files libpng makes of them with its default settings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct Photo {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;     // width * height * 3
  std::vector<uint8_t> alpha;   // width * height
  std::vector<uint16_t> gray16; // width * height
  std::vector<uint8_t> gray;    // width * height: the writer's grey of rgb
  std::vector<uint8_t> index;   // width * height: palette indexes (3-3-2)
  std::vector<uint8_t> palette; // 256 * 3: the colours of the indexes
};

Photo MakePhoto(uint32_t width, uint32_t height, uint32_t seed = 1);

// The pixels of the photo as PNG rows of each kind.
std::vector<uint8_t> RgbaPixels(const Photo& photo);          // 4 bytes a pixel
std::vector<uint8_t> PalettePixels(const Photo& photo);       // rgb of each index

enum class ImageKind { RGB, RGBA, Palette, Gray16, Interlaced };
const char* KindName(ImageKind kind);
constexpr ImageKind kAllKinds[] = {ImageKind::RGB, ImageKind::RGBA, ImageKind::Palette,
                                   ImageKind::Gray16, ImageKind::Interlaced};

// The PNG of that kind (interlaced: RGB, Adam7), libpng's default filter and
// level, no ancillary chunks.
std::string EncodeKind(const Photo& photo, ImageKind kind);

// A CgBI file of the same image data: a "CgBI" chunk before IHDR and the
// filtered rows as one raw deflate stream split over IDAT chunks.
std::string MakeCgBI(const std::string& png, size_t idatSize = 256 * 1024);

}  // namespace bench
