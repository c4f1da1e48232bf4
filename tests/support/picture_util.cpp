#include "picture_util.h"

#include <cstdio>

namespace picture_util {

namespace {

// The casts come before the multiplication so that the product is formed in size_t, not int. Pixel
// (2, 1) of a picture 5 wide starts at (1 * 5 + 2) * 4 = 28.
size_t Index(int x, int y, int width) {
  return (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
}

// Negative sizes are turned away before the casts, which would make them huge. A picture without
// pixels fits an empty buffer.
bool Fits(const standin::Host& host, REALpicture picture, const Rgba& rgba) {
  int w = host.Width(picture), h = host.Height(picture);
  return w >= 0 && h >= 0 && rgba.size() == static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
}

}  // namespace

// There is no status to return: a null picture or a wrong size goes to host.Problem and no pixel
// is written.
void FillPicture(standin::Host& host, REALpicture picture, const Rgba& rgba) {
  if (!picture || !Fits(host, picture, rgba)) {
    host.Problem("picture_util: RGBA buffer does not fit the picture");
    return;
  }
  int w = host.Width(picture), h = host.Height(picture);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &rgba[Index(x, y, w)];
      host.SetPixel(picture, x, y, standin::Pixel{p[0], p[1], p[2]});
    }
  }
}

void FillMask(standin::Host& host, REALpicture mask, const Rgba& rgba) {
  if (!mask || !Fits(host, mask, rgba)) {
    host.Problem("picture_util: RGBA buffer does not fit the mask");
    return;
  }
  int w = host.Width(mask), h = host.Height(mask);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Opaque (255) becomes black and fully transparent (0) becomes white.
      uint8_t v = static_cast<uint8_t>(255 - rgba[Index(x, y, w) + 3]);
      host.SetPixel(mask, x, y, standin::Pixel{v, v, v});
    }
  }
}

REALpicture NewPictureFromRgba(standin::Host& host, const Rgba& rgba, int width, int height,
                               uint32_t alphaInfo, bool hasAlpha) {
  // A non-null result does not prove that the colours were copied: when the buffer does not fit,
  // the new picture is still returned and the host has the problem.
  REALpicture picture = host.NewPicture(width, height, alphaInfo, hasAlpha);
  if (picture) FillPicture(host, picture, rgba);
  return picture;
}

REALpicture NewMaskFromRgba(standin::Host& host, const Rgba& rgba, int width, int height) {
  REALpicture mask = host.NewPicture(width, height);
  if (mask) FillMask(host, mask, rgba);
  return mask;
}

REALpicture NewPictureWithOwnMask(standin::Host& host, const Rgba& rgba, int width, int height) {
  REALpicture picture = NewPictureFromRgba(host, rgba, width, height);
  if (!picture) return nullptr;
  REALpicture mask = host.MaskOf(picture, true);
  if (mask) FillMask(host, mask, rgba);
  return picture;
}

Rgba ReadRgba(const standin::Host& host, REALpicture picture, REALpicture mask) {
  Rgba out;
  if (!picture) return out;
  int w = host.Width(picture), h = host.Height(picture);
  // An empty picture gives the same empty buffer as a null one.
  if (w <= 0 || h <= 0) return out;
  out.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  // A mask of another size is treated like no mask: alpha reads as 255 throughout and no problem
  // is reported.
  bool maskFits = mask && host.Width(mask) == w && host.Height(mask) == h;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      standin::Pixel p = host.GetPixel(picture, x, y);
      uint8_t* q = &out[Index(x, y, w)];
      q[0] = p.red, q[1] = p.green, q[2] = p.blue;
      q[3] = maskFits ? static_cast<uint8_t>(255 - host.GetPixel(mask, x, y).red) : 255;
    }
  }
  return out;
}

std::vector<uint8_t> ReadMaskAlpha(const standin::Host& host, REALpicture mask) {
  std::vector<uint8_t> out;
  if (!mask) return out;
  int w = host.Width(mask), h = host.Height(mask);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) out.push_back(static_cast<uint8_t>(255 - host.GetPixel(mask, x, y).red));
  }
  return out;
}

Rgba TestPattern(int width, int height, uint8_t seed) {
  Rgba out(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &out[Index(x, y, width)];
      // The casts keep the low 8 bits, so values wrap past 255. With seed 0, pixel (1, 0) is 38,
      // 9, 94, 33.
      p[0] = static_cast<uint8_t>(seed + 37 * x + 11 * y + 1);
      p[1] = static_cast<uint8_t>(seed + 53 * y + 7 * x + 2);
      p[2] = static_cast<uint8_t>(seed + 91 * (x ^ y) + 3);
      p[3] = static_cast<uint8_t>(seed + 29 * (x + y) + 4);
    }
  }
  return out;
}

Rgba Opaque(Rgba rgba) {
  // Index 3 is the first pixel's alpha. The buffer was taken by value, so the caller's copy keeps
  // its alpha.
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return rgba;
}

std::string FirstDifference(const Rgba& expected, const Rgba& actual, int width) {
  if (expected.size() != actual.size()) {
    return "size " + std::to_string(actual.size()) + ", expected " + std::to_string(expected.size());
  }
  for (size_t i = 0; i < expected.size(); i += 4) {
    bool same = true;
    for (size_t c = 0; c < 4; ++c) same = same && expected[i + c] == actual[i + c];
    if (same) continue;
    size_t pixel = i / 4;
    // A width of 0 or less would divide by zero, so it counts as 1. With width 5, byte 28 is pixel
    // 7, shown as (2, 1).
    size_t w = width > 0 ? static_cast<size_t>(width) : 1;
    char text[160];
    std::snprintf(text, sizeof text, "pixel (%zu, %zu): %u %u %u %u, expected %u %u %u %u", pixel % w,
                  pixel / w, actual[i], actual[i + 1], actual[i + 2], actual[i + 3], expected[i],
                  expected[i + 1], expected[i + 2], expected[i + 3]);
    return text;
  }
  return "";
}

}  // namespace picture_util
