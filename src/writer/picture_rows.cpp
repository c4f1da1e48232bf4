#include <cstdlib>
#include <optional>

#include "host/services.h"
#include "picture/editor.h"
#include "host/checked_size.h"
#include "writer/writer.h"

namespace {

enum class RowKind { RGB, RGBA, Gray, GrayAlpha, Palette };

struct RowLayout {
  int32_t type;  // PNG colour type
  int32_t bytesPerPixel;
};

RowLayout LayoutOf(RowKind kind) {
  switch (kind) {
    case RowKind::RGB: return {2, 3};
    case RowKind::RGBA: return {6, 4};
    case RowKind::Gray: return {0, 1};
    case RowKind::GrayAlpha: return {4, 2};
    case RowKind::Palette: return {3, 1};
  }
  return {0, 1};
}

// Where red, green and blue sit in an editor's 4-byte pixels, found once per
// picture so the pixel loops do only the repacking.
struct ChannelOffsets {
  int red, green, blue;
};

ChannelOffsets OffsetsOf(const PictureEditor& editor) {
  switch (editor.pixelFormat) {
    case kPixelHostRaster: return {2, 1, 0};
    case kPixelPremultipliedFirst:
    case kPixelFirst:
    case kPixelNoneSkipFirst: return {1, 2, 3};
    default: return {0, 1, 2};
  }
}

inline uint8_t Gray(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<uint8_t>((77 * red + 151 * green + 28 * blue) >> 8);
}

// The palette as a hash table from colour to the index of its first entry:
// the answer of a linear search over the palette (0 for a colour in no
// entry), in a probe or two instead of up to 256 comparisons a pixel.
class PaletteLookup {
 public:
  explicit PaletteLookup(const PNGWriter& w) {
    for (int16_t& index : index_) index = kEmpty;
    int32_t count = w.PaletteCount < kPaletteEntries ? w.PaletteCount : kPaletteEntries;
    for (int32_t i = 0; i < count; i++) {
      size_t slot = Find(w.Palette[i]);
      if (index_[slot] == kEmpty) {  // a later copy of a colour never wins
        colors_[slot] = w.Palette[i];
        index_[slot] = static_cast<int16_t>(i);
      }
    }
  }

  uint8_t IndexOf(RBColor color) const {
    int16_t index = index_[Find(color)];
    return index == kEmpty ? 0 : static_cast<uint8_t>(index);
  }

 private:
  static constexpr int32_t kPaletteEntries = 256;
  static constexpr size_t kSlots = 512;  // half full at most: short probe runs
  static constexpr int16_t kEmpty = -1;

  // The colour's slot, or the empty slot where it would go.
  size_t Find(RBColor color) const {
    size_t slot = (color * 0x9E3779B1u) >> 23;
    while (index_[slot] != kEmpty && colors_[slot] != color) slot = (slot + 1) % kSlots;
    return slot;
  }

  RBColor colors_[kSlots];
  int16_t index_[kSlots];
};

// count zero-filled rows of rowBytes each, or null.
uint8_t** AllocateRows(int32_t count, size_t rowBytes) {
  size_t arrayBytes;
  if (count < 0 || !CheckedBufferSize(static_cast<size_t>(count), sizeof(uint8_t*), &arrayBytes)) {
    return nullptr;
  }
  uint8_t** rows = static_cast<uint8_t**>(calloc(count ? count : 1, sizeof(uint8_t*)));
  if (!rows) return nullptr;
  for (int32_t i = 0; i < count; i++) {
    rows[i] = static_cast<uint8_t*>(calloc(rowBytes ? rowBytes : 1, 1));
    if (!rows[i]) {
      FreeRowTable(rows, i);
      return nullptr;
    }
  }
  return rows;
}

// The mask's pixels for picture row y: the cursor rule takes rows past the
// mask's last one from its first row; columns past its right edge have no
// mask pixel (maskWidth tells how many there are).
const uint8_t* MaskRow(PictureEditor& mask, int32_t y) {
  mask.SetRow(y);
  return mask.cursor;
}

void ConvertRow(const PaletteLookup* palette, RowKind kind, const uint8_t* pixel, ChannelOffsets at,
                const uint8_t* maskPixel, int32_t maskRed, int32_t maskWidth, int32_t width,
                uint8_t* out) {
  switch (kind) {
    case RowKind::RGB:
      for (int32_t x = 0; x < width; x++, pixel += 4, out += 3) {
        out[0] = pixel[at.red];
        out[1] = pixel[at.green];
        out[2] = pixel[at.blue];
      }
      break;
    case RowKind::RGBA:
      for (int32_t x = 0; x < width; x++, pixel += 4, out += 4) {
        out[0] = pixel[at.red];
        out[1] = pixel[at.green];
        out[2] = pixel[at.blue];
        // Past the mask's right edge the pixel is opaque.
        out[3] = x < maskWidth ? static_cast<uint8_t>(255 - maskPixel[4 * x + maskRed]) : 255;
      }
      break;
    case RowKind::Gray:
      for (int32_t x = 0; x < width; x++, pixel += 4) {
        out[x] = Gray(pixel[at.red], pixel[at.green], pixel[at.blue]);
      }
      break;
    case RowKind::GrayAlpha:
      for (int32_t x = 0; x < width; x++, pixel += 4, out += 2) {
        out[0] = Gray(pixel[at.red], pixel[at.green], pixel[at.blue]);
        out[1] = x < maskWidth ? static_cast<uint8_t>(255 - maskPixel[4 * x + maskRed]) : 255;
      }
      break;
    case RowKind::Palette: {
      // Neighbouring pixels mostly share a colour; the search result is the
      // same whether or not it is repeated.
      RBColor last = 0xFFFFFFFF;  // never a host colour: bits 24-31 set
      uint8_t lastIndex = 0;
      for (int32_t x = 0; x < width; x++, pixel += 4) {
        RBColor color = (static_cast<RBColor>(pixel[at.red]) << 16) |
                        (static_cast<RBColor>(pixel[at.green]) << 8) | pixel[at.blue];
        if (color != last) {
          last = color;
          lastIndex = palette->IndexOf(color);
        }
        out[x] = lastIndex;
      }
      break;
    }
  }
}

bool LoadPictureRows(PNGWriter& w, REALpicture picture, REALpicture mask, RowKind kind) {
  if (!picture) {
    RaiseException("NilObjectException", "Picture is nil");
    return false;
  }
  if (w.Core.Busy) return false;
  ReleaseRows(w);
  PictureReader pict;
  PictureReader maskEditor;
  if (!pict.GetPictureEditor(picture, true, false)) return false;
  bool masked = kind == RowKind::RGBA || kind == RowKind::GrayAlpha;
  if (masked && !maskEditor.GetPictureEditor(mask, true, false)) return false;

  int32_t width = pict.width < 0 ? 0 : pict.width;
  int32_t height = pict.height < 0 ? 0 : pict.height;
  RowLayout layout = LayoutOf(kind);
  size_t rowBytes;
  if (!CheckedBufferSize(static_cast<size_t>(width), static_cast<size_t>(layout.bytesPerPixel), &rowBytes)) {
    return false;
  }
  uint8_t** rows = AllocateRows(height, rowBytes);
  if (!rows) return false;

  std::optional<PaletteLookup> palette;
  if (kind == RowKind::Palette) palette.emplace(w);
  ChannelOffsets at = OffsetsOf(pict);
  int32_t maskRed = masked ? OffsetsOf(maskEditor).red : 0;
  // A mask without rows has no pixels to give.
  int32_t maskWidth = masked && maskEditor.height > 0 && maskEditor.width > 0 ? maskEditor.width : 0;
  for (int32_t y = 0; y < height; y++) {
    pict.SetRow(y);
    const uint8_t* maskPixels = maskWidth ? MaskRow(maskEditor, y) : nullptr;
    ConvertRow(palette ? &*palette : nullptr, kind, pict.cursor, at, maskPixels, maskRed, maskWidth, width, rows[y]);
  }

  w.Rows = rows;
  w.RowCount = height;
  w.RowLength = rowBytes;
  w.Height = height;
  w.Width = width;
  w.bpc = layout.bytesPerPixel;
  w.Rowbytes = static_cast<RBInteger>(rowBytes);
  w.Type = layout.type;
  return true;
}

}  // namespace

bool LoadRGBPictureToRowPointers(PNGWriter& w, REALpicture picture, REALpicture mask) {
  return LoadPictureRows(w, picture, mask, mask ? RowKind::RGBA : RowKind::RGB);
}

bool LoadGrayPictureToRowPointers(PNGWriter& w, REALpicture picture, REALpicture mask) {
  return LoadPictureRows(w, picture, mask, mask ? RowKind::GrayAlpha : RowKind::Gray);
}

bool LoadPalettePictureToRowPointers(PNGWriter& w, REALpicture picture) {
  return LoadPictureRows(w, picture, nullptr, RowKind::Palette);
}
