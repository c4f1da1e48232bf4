// Host pictures from and to RGBA bytes, through the stand-in host's own
// pixel view (never through the plugin). RGBA buffers are tightly packed:
// 4 bytes a pixel, rows top to bottom. Masks follow the host's convention:
// grey, value = red channel = 255 - alpha.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "standin.h"

namespace picture_util {

using Rgba = std::vector<uint8_t>;

// The colour of every pixel of picture (alpha ignored).
void FillPicture(standin::Host& host, REALpicture picture, const Rgba& rgba);
// Every mask pixel as v, v, v with v = 255 - alpha.
void FillMask(standin::Host& host, REALpicture mask, const Rgba& rgba);

// A new picture of width x height with the colours of rgba (one reference
// for the test). alphaInfo and hasAlpha as standin::Host::NewPicture takes
// them.
REALpicture NewPictureFromRgba(standin::Host& host, const Rgba& rgba, int width, int height,
                               uint32_t alphaInfo = 0, bool hasAlpha = false);
// A new grey mask picture holding 255 - alpha (one reference for the test).
REALpicture NewMaskFromRgba(standin::Host& host, const Rgba& rgba, int width, int height);
// A new picture with the colours and, in its own mask, the alpha of rgba
// (one reference for the test, none for the mask).
REALpicture NewPictureWithOwnMask(standin::Host& host, const Rgba& rgba, int width, int height);

// The picture's pixels as RGBA; alpha is 255 - the mask's red, or 255 when
// mask is null.
Rgba ReadRgba(const standin::Host& host, REALpicture picture, REALpicture mask = nullptr);
// The alpha that a mask holds (255 - red), one byte a pixel.
std::vector<uint8_t> ReadMaskAlpha(const standin::Host& host, REALpicture mask);

// A deterministic pattern with distinct channels and varied alpha.
Rgba TestPattern(int width, int height, uint8_t seed = 0);
// An RGBA buffer with every alpha 255.
Rgba Opaque(Rgba rgba);

// "" when equal, otherwise where and how the first pixel differs.
std::string FirstDifference(const Rgba& expected, const Rgba& actual, int width);

}  // namespace picture_util
