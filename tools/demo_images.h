// What the demo feeds the plugin: generated images, a small ICC profile and
// a CgBI file made the way Apple's tools make them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgba {
  uint8_t red, green, blue, alpha;
};

struct DemoImage {
  int width = 0, height = 0;
  std::vector<Rgba> pixels;  // rows top first
  Rgba At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  bool Opaque() const;
};

// A colour gradient; with soft, an oval of opacity fading to transparent
// corners, else opaque.
DemoImage GradientImage(int width, int height, bool soft);
// Tiles of a few colours, each colour with its own alpha (a palette image).
DemoImage TileImage(int width, int height, std::vector<uint32_t>& colours, std::vector<int>& alphas);
// The grey that PNGWriterZUX.SetGrayPicture writes for a colour.
uint8_t GreyOf(Rgba colour);

// A version 2 display profile for RGB (sRGB primaries, gamma 2.2 curves),
// the size a PNG iCCP chunk usually carries.
std::string DemoIccProfile(const std::string& description);

// PNG data in the CgBI variant: the CgBI chunk before IHDR, rows stored as
// BGRA with premultiplied alpha behind PNG filter bytes, one raw deflate
// stream (no zlib header, no Adler-32) split over idatCount IDAT chunks.
std::string MakeCgbi(const DemoImage& image, int idatCount);
// The colours a CgBI file holds for the image: premultiplied by alpha.
DemoImage Premultiplied(const DemoImage& image);
