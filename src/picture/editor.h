// Direct access to the pixel memory of host pictures: a cursor over 4-byte
// pixels, hiding whether the host exposes a bitmap context (desktop) or its
// own raster (console, web).
#pragma once

#include <cstdint>

#include "picture/pixel_formats.h"
#include "pngzux/abi.h"

struct PictureKindRow;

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
    cursor = RowAddress(y);
  }
  void NextRow() { SetRow(row + 1); }

  // The slow reference for the row converters below: one pixel at the
  // cursor, which moves on by 4 bytes. The fourth byte is never read.
  void GetPixel(uint8_t& red, uint8_t& green, uint8_t& blue) {
    red = cursor[layout_.red], green = cursor[layout_.green], blue = cursor[layout_.blue];
    cursor += 4;
  }
  void SetPixel(uint8_t red, uint8_t green, uint8_t blue) {
    cursor[layout_.red] = red, cursor[layout_.green] = green, cursor[layout_.blue] = blue;
    cursor[layout_.fourth] = layout_.opaque;
    cursor += 4;
  }

  // Whole rows (pixel_rows.cpp). Row y is found by the cursor rule (a y
  // outside the picture gives row 0); count pixels from the left, at most
  // width. The readers touch nothing but the pixels and out, so several
  // threads may read rows of one locked editor at once.
  // Red, green, blue, 3 bytes a pixel.
  void ReadRowRGB(int32_t y, uint8_t* out, int32_t count) const;
  // Red, green, blue, alpha: with ownAlpha, the picture's own alpha and its
  // colours un-premultiplied when it has an alpha channel; otherwise the
  // colours as stored and alpha 255.
  void ReadRowRGBA(int32_t y, uint8_t* out, int32_t count, bool ownAlpha) const;
  // The editor as a mask: 255 - red of each pixel into alpha[x * stride].
  void ReadMaskAlpha(int32_t y, uint8_t* alpha, int32_t count, int32_t stride) const;
  // Opaque pixels from decoded red, green, blue, alpha bytes (alpha is
  // ignored); swapRB exchanges red and blue.
  void WriteRowRGB(int32_t y, const uint8_t* rgba, int32_t count, bool swapRB);
  // Mask pixels v, v, v with v = 255 - alpha of decoded RGBA bytes.
  void WriteMaskRow(int32_t y, const uint8_t* rgba, int32_t count);
  // Pixels with their alpha from RGBA bytes; premultiplied where the
  // picture stores it so. Without an alpha channel, as WriteRowRGB.
  void WriteRowRGBA(int32_t y, const uint8_t* rgba, int32_t count);

  uint8_t* RowAddress(int32_t y) const {
    if (y < 0 || y >= height) return static_cast<uint8_t*>(base);
    if (rowTable) return rowTable[y];
    return static_cast<uint8_t*>(base) + static_cast<intptr_t>(y) * rowBytes;
  }

  // The held picture with one reference for the caller (cache cleared), or
  // null; the editor is released.
  REALpicture RenderPictureWriter();

  int32_t rowBytes = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bytesPerPixel = 0;
  PixelFormat pixelFormat = PixelFormat::Rgbx;
  uint8_t* cursor = nullptr;
  REALpictureDescription description{};
  void* base = nullptr;
  int32_t row = 0;
  REALpicture picture = nullptr;
  uint8_t** rowTable = nullptr;  // a pointer a row (libgd's tpixels), or null: rows rowBytes apart
  bool forWriting = false;
  bool descriptionLocked = false;
  // The picture's own alpha is in its pixels (HasAlphaChannel, and a
  // format that stores it).
  bool hasAlphaChannel = false;

 protected:
  // Unlocks, clears the cache of a written picture, drops the reference;
  // the editor is empty afterwards.
  void Release();

 private:
  // Finishes a lock of the given kind: true with the editor filled, or
  // false with the description unlocked again.
  bool Take(REALpicture source, const PictureKindRow& kind, bool hasAlpha);
  // False when no copy could be drawn; otherwise the editor's result on the
  // copy in *locked.
  bool ReadThroughCopy(REALpicture source, signed char forReading, bool* locked);
  void SetFormat(PixelFormat format, bool alphaChannel);
  bool copying_ = false;                  // limits the drawn copy to one level
  const PictureKindRow* kind_ = nullptr;  // the kind of the locked picture
  PixelLayout layout_ = LayoutOf(PixelFormat::Rgbx);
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
