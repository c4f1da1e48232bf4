#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "host/checked_size.h"
#include "host/entry_points.h"
#include "host/messages.h"
#include "picture/compose.h"
#include "picture/editor.h"
#include "png/protected_call.h"
#include "reader/image_data_count.h"
#include "reader/reader.h"

// Each decoder owns its editors and buffers and lets Protected run the
// libpng calls: a libpng error jumps back into Protected, and the decoder
// then keeps or drops what was decoded (AllowDamaged) and releases the rest
// on its way out, as on every other path.

namespace {

struct FreeBuffer {
  void operator()(void* p) const { free(p); }
};
template <typename T>
using Buffer = std::unique_ptr<T, FreeBuffer>;

template <typename T>
Buffer<T> Allocate(size_t bytes) {
  return Buffer<T>(static_cast<T*>(calloc(bytes, 1)));
}

// The decoders read the image once, from its first row, after ApplyOptions.
bool CanDecode(const PNGReader& r) { return Ready(r) && HeaderRead(r) && r.RowsRead == 0 && !r.RowFrames; }

// What libpng decoded, never the header properties, which the host program
// may have overwritten.
struct Geometry {
  size_t rowBytes;
  uint32_t width;
  uint32_t height;
  uint32_t pictureRows;  // the pictures' height: fewer than height for a damaged image the data cannot fill
};

bool GetGeometry(const PNGReader& r, Geometry* g) {
  g->rowBytes = png_get_rowbytes(Png(r), Info(r));
  g->width = png_get_image_width(Png(r), Info(r));
  g->height = png_get_image_height(Png(r), Info(r));
  g->pictureRows = g->height;
  // Every row is 4 bytes a pixel; the stores below rely on it.
  return g->rowBytes >= 1 && g->rowBytes <= kMaxBufferSize &&
         g->rowBytes >= static_cast<uint64_t>(g->width) * 4;
}

bool FitsPicture(const Geometry& g) {
  return g.width >= 1 && g.width <= kMaxPictureSide && g.height >= 1 && g.height <= kMaxPictureSide;
}

// Ends the read with an Error of this text (the one-call functions, which
// have no events, only fail).
bool Refuse(PNGReader& r, const char* message) {
  png_structp png = Png(r);
  Protected(r, [png, message] { png_error(png, message); });
  return false;
}

// Before anything is allocated: an image its data cannot fill at deflate's
// best ratio is no image. A damaged one, when allowed, gets pictures only as
// tall as the rows the data can hold (interlaced passes need them all).
bool CheckImageData(PNGReader& r, Geometry* g) {
  uint32_t rows = RowsTheDataCanHold(r);
  if (rows >= g->height) return true;
  if (!r.AllowDamaged || rows == 0) return Refuse(r, msg::kNotEnoughImageData);
  g->pictureRows = rows;
  return true;
}

// A new 32-bit picture (one reference for the caller). One the host cannot
// make ends the read with an Error that says so.
REALpicture MakePicture(PNGReader& r, const Geometry& g) {
  REALpicture picture = newPicture(g.width, g.pictureRows, 32);
  if (!picture) {
    snprintf(r.Message, sizeof r.Message, msg::kPictureNotMade, static_cast<unsigned>(g.width),
             static_cast<unsigned>(g.pictureRows));
    Refuse(r, r.Message);
  }
  return picture;
}

// The writer attached to picture; the writer holds its own reference, so
// ours goes at once. A picture whose pixels the host does not give ends the
// read with an Error that says so.
bool Attach(PNGReader& r, PictureWriter& writer, REALpicture picture, const Geometry& g) {
  bool attached = picture && writer.GetPictureEditor(picture, false, true);
  REALUnlockObject(picture);
  // A picture smaller than asked for would be written past its end.
  if (attached && writer.width >= static_cast<int64_t>(g.width) &&
      writer.height >= static_cast<int64_t>(g.pictureRows)) {
    return true;
  }
  return Refuse(r, msg::kPictureWithoutPixels);
}

bool AttachNewPicture(PNGReader& r, PictureWriter& writer, const Geometry& g) {
  REALpicture picture = MakePicture(r, g);
  return picture && Attach(r, writer, picture, g);
}

// An RGBA image's writers: a new mask and a new picture, or with MaskOfPict
// a new picture and its own mask, both made before either is locked (as the
// picture CombinePictureWithMask draws into).
bool AttachPictures(PNGReader& r, PictureWriter& color, PictureWriter& mask, const Geometry& g) {
  if (!r.MaskOfPict) return AttachNewPicture(r, mask, g) && AttachNewPicture(r, color, g);
  REALpicture picture = MakePicture(r, g);
  if (!picture) return false;
  REALpicture own = REALGetPictureMask(picture, true);
  if (!Attach(r, color, picture, g)) {
    REALUnlockObject(own);
    return false;
  }
  return Attach(r, mask, own, g);
}

// The rows a damaged image left undecoded (from the colour writer's row
// on): a separate mask shows there what a new picture holds, and drawn
// over, so does the picture's own mask. The colour picture's undecoded rows
// are such rows.
void CopyUndecodedRows(PictureWriter& color, PictureWriter& mask, const Geometry& g, uint8_t* rgba) {
  const int32_t width = static_cast<int32_t>(g.width);
  for (int32_t y = color.row; y < static_cast<int32_t>(g.pictureRows); ++y) {
    color.ReadRowRGBA(y, rgba, width, false);
    mask.WriteRowRGB(y, rgba, width, false);
  }
}

// Each stores the next row of decoded R G B A pixels and moves on.
void StoreColorRow(PictureWriter& writer, const uint8_t* row, uint32_t width, bool swapRB) {
  writer.WriteRowRGB(writer.row, row, static_cast<int32_t>(width), swapRB);
  writer.NextRow();
}

// Mask value 255 - alpha: black where opaque, white where transparent.
void StoreMaskRow(PictureWriter& writer, const uint8_t* row, uint32_t width) {
  writer.WriteMaskRow(writer.row, row, static_cast<int32_t>(width));
  writer.NextRow();
}

// Replaces a counted picture field; true when the new picture is there.
bool StorePicture(REALpicture& field, REALpicture picture) {
  REALUnlockObject(field);
  field = picture;
  return picture != nullptr;
}

// The mask's picture into Mask; with MaskOfPict it stays the picture's own.
void StoreMask(PNGReader& r, PictureWriter& mask) {
  REALpicture picture = mask.RenderPictureWriter();
  if (r.MaskOfPict) {
    REALUnlockObject(picture);
    return;
  }
  StorePicture(r.Mask, picture);
}

// Buffers of the block decoders: the whole image and a table of row
// pointers into it.
struct ImageBuffer {
  Buffer<uint8_t> image;
  Buffer<png_bytep> rows;
};

bool AllocateImage(const Geometry& g, ImageBuffer* buffer) {
  size_t imageBytes = 0, tableBytes = 0;
  if (!BufferSize(g.rowBytes, g.height, &imageBytes)) return false;
  if (!BufferSize(g.height, sizeof(png_bytep), &tableBytes)) return false;
  buffer->image = Allocate<uint8_t>(imageBytes);
  buffer->rows = Allocate<png_bytep>(tableBytes);
  if (!buffer->image || !buffer->rows) return false;
  for (uint32_t y = 0; y < g.height; ++y) buffer->rows.get()[y] = buffer->image.get() + y * g.rowBytes;
  return true;
}

// png_read_image's loop, every interlace pass over every row of the table,
// where it can go on from the row at which the fast path fell back.
bool DecodeImage(PNGReader& r, const ImageBuffer& buffer) {
  png_bytepp rows = buffer.rows.get();
  PNGReader* record = &r;
  const uint64_t total = TotalRows(r);
  const uint32_t height = png_get_image_height(Png(r), Info(r));
  for (;;) {
    png_structp png = Png(r);
    if (Protected(r, [&] {
          while (record->RowsRead < total) {
            png_read_row(png, rows[record->RowsRead % height], nullptr);
            ++record->RowsRead;
          }
        })) {
      break;
    }
    if (!ReadAgainAfterFallback(r, r.RowsRead)) return false;
  }
  ReadImageEnd(r);
  return true;
}

// Reads the image a row at a time into bytes and hands each row the
// pictures have to store (inlined: no call per row); false when libpng
// stopped part way. Rows past the pictures are read to find the damage.
template <typename StoreRow>
bool ReadRows(PNGReader& r, uint8_t* bytes, const Geometry& g, StoreRow store) {
  PNGReader* record = &r;
  const uint32_t height = g.height, stored = g.pictureRows;
  for (;;) {
    png_structp png = Png(r);
    if (Protected(r, [&] {
          while (record->RowsRead < height) {
            png_read_row(png, bytes, nullptr);
            if (record->RowsRead++ < stored) store(bytes);
          }
        })) {
      break;
    }
    // The fast path fell back: plain libpng goes on from the same row.
    if (!ReadAgainAfterFallback(r, r.RowsRead)) return false;
  }
  ReadImageEnd(r);
  return true;
}

}  // namespace

bool ReadRGBbyRow(PNGReader& r) {
  if (!CanDecode(r)) return false;
  StorePicture(r.Pict, nullptr);
  Geometry g;
  if (!GetGeometry(r, &g) || !FitsPicture(g) || !CheckImageData(r, &g)) return false;
  Buffer<uint8_t> row = Allocate<uint8_t>(g.rowBytes);
  if (!row) return false;
  PictureWriter color;
  if (!AttachNewPicture(r, color, g)) return false;

  const bool swapRB = r.SwapRB;
  bool complete =
      ReadRows(r, row.get(), g, [&](const uint8_t* bytes) { StoreColorRow(color, bytes, g.width, swapRB); });
  if (!complete && !r.AllowDamaged) return false;
  r.PictureRows = g.pictureRows;
  return StorePicture(r.Pict, color.RenderPictureWriter());
}

bool ReadRGBbyBlock(PNGReader& r) {
  if (!CanDecode(r)) return false;
  Geometry g;
  ImageBuffer buffer;
  if (!GetGeometry(r, &g) || !FitsPicture(g) || !CheckImageData(r, &g)) return false;
  if (!AllocateImage(g, &buffer)) return false;
  // No picture exists while libpng decodes: a damaged image leaves nothing to keep.
  if (!DecodeImage(r, buffer)) return false;
  PictureWriter color;
  if (!AttachNewPicture(r, color, g)) return false;
  for (uint32_t y = 0; y < g.height; ++y) {
    StoreColorRow(color, buffer.rows.get()[y], g.width, r.SwapRB);
  }
  r.PictureRows = g.pictureRows;
  return StorePicture(r.Pict, color.RenderPictureWriter());
}

bool ReadRGBAbyRow(PNGReader& r) {
  if (!CanDecode(r)) return false;
  Geometry g;
  if (!GetGeometry(r, &g) || !FitsPicture(g) || !CheckImageData(r, &g)) return false;
  Buffer<uint8_t> row = Allocate<uint8_t>(g.rowBytes);
  if (!row) return false;
  PictureWriter mask, color;
  if (!AttachPictures(r, color, mask, g)) return false;

  const bool swapRB = r.SwapRB;
  bool complete = ReadRows(r, row.get(), g, [&](const uint8_t* bytes) {
    StoreColorRow(color, bytes, g.width, swapRB);
    StoreMaskRow(mask, bytes, g.width);
  });
  if (!complete && !r.AllowDamaged) return false;
  if (!complete && r.MaskOfPict) CopyUndecodedRows(color, mask, g, row.get());
  StoreMask(r, mask);
  r.PictureRows = g.pictureRows;
  return StorePicture(r.Pict, color.RenderPictureWriter());
}

bool ReadRGBAbyBlock(PNGReader& r) {
  if (!CanDecode(r)) return false;
  Geometry g;
  ImageBuffer buffer;
  if (!GetGeometry(r, &g) || !FitsPicture(g) || !CheckImageData(r, &g)) return false;
  if (!AllocateImage(g, &buffer)) return false;
  PictureWriter mask, color;
  if (!r.MaskOfPict && !AttachNewPicture(r, mask, g)) return false;
  if (!DecodeImage(r, buffer)) return false;
  if (r.MaskOfPict ? !AttachPictures(r, color, mask, g) : !AttachNewPicture(r, color, g)) return false;
  for (uint32_t y = 0; y < g.height; ++y) {
    StoreColorRow(color, buffer.rows.get()[y], g.width, r.SwapRB);
    StoreMaskRow(mask, buffer.rows.get()[y], g.width);
  }
  StoreMask(r, mask);
  r.PictureRows = g.pictureRows;
  return StorePicture(r.Pict, color.RenderPictureWriter());
}

// Dispatch on what libpng delivers (2 RGB, 6 RGBA; interlaced or not), as
// ApplyOptions found it.
namespace {

bool Decode(PNGReader& r) {
  const bool interlaced = r.DecodedPasses != 1;
  if (r.DecodedColorType == PNG_COLOR_TYPE_RGB) {
    return interlaced ? ReadRGBbyBlock(r) : ReadRGBbyRow(r);
  }
  if (r.DecodedColorType == PNG_COLOR_TYPE_RGB_ALPHA) {
    return interlaced ? ReadRGBAbyBlock(r) : ReadRGBAbyRow(r);
  }
  return false;
}

}  // namespace

// Pictures are 8-bit: rows kept at 16 bits are for the row reads only. A
// decode that fails, or is cancelled (even when damaged images are allowed),
// leaves no picture behind; a call refused before decoding changes nothing.
bool ReadPicture(PNGReader& r) {
  if (!HeaderRead(r) || r.Decoded16 || !CanDecode(r)) return false;
  if (!Decode(r) || r.Core.Cancelled) {
    StorePicture(r.Pict, nullptr);
    StorePicture(r.Mask, nullptr);
    return false;
  }
  const PictureResolution resolution = ResolutionInDPI(r);
  SetPictureResolution(r.Pict, resolution);
  SetPictureResolution(r.Mask, resolution);
  return true;
}

bool StoreRGBAPictures(PNGReader& r, const uint8_t* rows, size_t rowBytes, uint32_t width, uint32_t height) {
  const Geometry g{rowBytes, width, height, height};
  if (!FitsPicture(g)) return false;
  PictureWriter mask;
  if (!AttachNewPicture(r, mask, g)) return false;
  PictureWriter color;
  if (!AttachNewPicture(r, color, g)) return false;
  for (uint32_t y = 0; y < height; ++y) {
    StoreColorRow(color, rows + y * rowBytes, width, r.SwapRB);
    StoreMaskRow(mask, rows + y * rowBytes, width);
  }
  StorePicture(r.Mask, mask.RenderPictureWriter());
  if (!StorePicture(r.Pict, color.RenderPictureWriter())) return false;
  const PictureResolution resolution = ResolutionInDPI(r);
  SetPictureResolution(r.Pict, resolution);
  SetPictureResolution(r.Mask, resolution);
  return true;
}

REALpicture CombinePictureWithMask(PNGReader& r) {
  return CreatePictureWithMask(r.Pict, r.Mask, r.Width, r.Height);
}
