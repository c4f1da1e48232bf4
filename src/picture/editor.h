// Direct access to the pixel memory of host pictures: a cursor over 4-byte
// pixels, hiding whether the host exposes a bitmap context (desktop) or its
// own raster (console, web).
#pragma once

#include <cstdint>

#include "host/abi.h"

// Pixel format codes: bitmap-context alpha info 1-6, or the host raster.
enum : int32_t {
  kPixelPremultipliedLast = 1,   // R G B x
  kPixelPremultipliedFirst = 2,  // x R G B
  kPixelLast = 3,                // R G B x
  kPixelFirst = 4,               // x R G B
  kPixelNoneSkipLast = 5,        // R G B x
  kPixelNoneSkipFirst = 6,       // x R G B
  kPixelHostRaster = 8,          // B G R x
};

// Process-wide: what kind of host is running. Only ever set to true.
extern signed char IsDesktop;
extern signed char IsConsole;

class PictureEditor {
 public:
  PictureEditor() = default;
  virtual ~PictureEditor();
  PictureEditor(const PictureEditor&) = delete;
  PictureEditor& operator=(const PictureEditor&) = delete;

  // Locks picture; the cursor is then on the first pixel of row 0.
  bool GetPictureEditor(REALpicture picture, signed char forReading, signed char forWriting);

  void SetRow(int32_t y) {
    row = y;
    if (y < 0 || y >= height) {
      cursor = static_cast<uint8_t*>(base);
    } else if (pixelFormat == kPixelHostRaster) {
      cursor = rowTable[y];
    } else {
      cursor = static_cast<uint8_t*>(base) + static_cast<intptr_t>(y) * rowBytes;
    }
  }
  void NextRow() { SetRow(row + 1); }

  void GetPixel(uint8_t& red, uint8_t& green, uint8_t& blue) {
    switch (pixelFormat) {
      case kPixelHostRaster:
        blue = cursor[0], green = cursor[1], red = cursor[2];
        break;
      case kPixelPremultipliedFirst:
      case kPixelFirst:
      case kPixelNoneSkipFirst:
        red = cursor[1], green = cursor[2], blue = cursor[3];
        break;
      default:
        red = cursor[0], green = cursor[1], blue = cursor[2];
        break;
    }
    cursor += 4;
  }

  void SetPixel(uint8_t red, uint8_t green, uint8_t blue) {
    switch (pixelFormat) {
      case kPixelHostRaster:
        cursor[0] = blue, cursor[1] = green, cursor[2] = red, cursor[3] = 0;
        break;
      case kPixelPremultipliedFirst:
      case kPixelFirst:
      case kPixelNoneSkipFirst:
        cursor[0] = 255, cursor[1] = red, cursor[2] = green, cursor[3] = blue;
        break;
      default:
        cursor[0] = red, cursor[1] = green, cursor[2] = blue, cursor[3] = 255;
        break;
    }
    cursor += 4;
  }

  // The held picture with one reference for the caller (cache cleared), or
  // null; the editor is released.
  REALpicture RenderPictureWriter();

  int32_t rowBytes = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bytesPerPixel = 0;
  int32_t pixelFormat = 0;
  uint8_t* cursor = nullptr;
  REALpictureDescription description{};
  void* base = nullptr;
  int32_t row = 0;
  REALpicture picture = nullptr;
  uint8_t** rowTable = nullptr;
  bool forWriting = false;
  bool descriptionLocked = false;

 protected:
  // Unlocks, clears the cache of a written picture, drops the reference;
  // the editor is empty afterwards.
  void Release();

 private:
  // Each finishes a lock of the given kind: true with the editor filled,
  // or false with the description unlocked again.
  bool TakeBitmapContext(REALpicture source, bool hasAlpha);
  bool TakeHostRaster(REALpicture source);
  // False when no copy could be drawn; otherwise the editor's result on the
  // copy in *locked.
  bool ReadThroughCopy(REALpicture source, signed char forReading, bool* locked);
  bool copying_ = false;  // limits the drawn copy to one level
};

class PictureReader : public PictureEditor {
 public:
  ~PictureReader() override;
};

class PictureWriter : public PictureEditor {
 public:
  ~PictureWriter() override;
};

// Raw copy between two host rasters of equal size; no scaling.
bool OwnCopy(REALpicture destination, REALpicture source, RBInteger w, RBInteger h, RBInteger sw,
             RBInteger sh);
