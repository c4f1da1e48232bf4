// libgd's true-colour image (gd.h's gdImageStruct, libgd 2.x): what a console
// or web host hands over as a kind-10 picture. Declared field for field in
// libgd's order and types so that every target width gets libgd's offsets.
#pragma once

#include <cstddef>

extern "C" {

constexpr int kGdMaxColors = 256;
// A true-colour pixel is 0xAARRGGBB with a 7-bit alpha: 0 opaque, 127 clear.
constexpr int kGdAlphaMax = 127;

struct GdImage {
  unsigned char** pixels;  // palette images only; null for true colour
  int sx;
  int sy;
  int colorsTotal;
  int red[kGdMaxColors];
  int green[kGdMaxColors];
  int blue[kGdMaxColors];
  int open[kGdMaxColors];
  int transparent;
  int* polyInts;
  int polyAllocated;
  GdImage* brush;
  GdImage* tile;
  int brushColorMap[kGdMaxColors];
  int tileColorMap[kGdMaxColors];
  int styleLength;
  int stylePos;
  int* style;
  int interlace;
  int thick;
  int alpha[kGdMaxColors];
  int trueColor;
  int** tpixels;  // one row of sx pixels per row
  int alphaBlendingFlag;
  int saveAlphaFlag;
  int AA;
  int AA_color;
  int AA_dont_blend;
  int cx1;
  int cy1;
  int cx2;
  int cy2;
  unsigned int res_x;
  unsigned int res_y;
  int paletteQuantizationMethod;
  int paletteQuantizationSpeed;
  int paletteQuantizationMinQuality;
  int paletteQuantizationMaxQuality;
  int interpolation_id;
  double (*interpolation)(double, double);
};

}  // extern "C"

// The offsets the host's published interface gives for each width.
static_assert(offsetof(GdImage, pixels) == 0, "gdImageStruct");
static_assert(sizeof(void*) != 4 ||
                  (offsetof(GdImage, sx) == 4 && offsetof(GdImage, sy) == 8 &&
                   offsetof(GdImage, trueColor) == 7224 && offsetof(GdImage, tpixels) == 7228),
              "gdImageStruct on 32-bit targets");
static_assert(sizeof(void*) != 8 ||
                  (offsetof(GdImage, sx) == 8 && offsetof(GdImage, sy) == 12 &&
                   offsetof(GdImage, trueColor) == 7248 && offsetof(GdImage, tpixels) == 7256),
              "gdImageStruct on 64-bit targets");
