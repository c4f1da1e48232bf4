#include <cstdlib>
#include <memory>
#include <new>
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

// Picture row y as row kind's bytes. scratch holds width * 4 bytes for the
// kinds that are computed from colours.
void ConvertRow(const PaletteLookup* palette, RowKind kind, const PictureEditor& pict,
                const PictureEditor* mask, int32_t maskWidth, int32_t y, int32_t width,
                uint8_t* scratch, uint8_t* out) {
  switch (kind) {
    case RowKind::RGB: pict.ReadRowRGB(y, out, width); return;
    case RowKind::RGBA:
      // A given mask replaces the picture's own alpha; it is read at the
      // picture's coordinates, and past its right edge the pixel is opaque.
      pict.ReadRowRGBA(y, out, width, !mask);
      if (mask && maskWidth) mask->ReadMaskAlpha(y, out + 3, maskWidth < width ? maskWidth : width, 4);
      return;
    case RowKind::Gray: {
      pict.ReadRowRGB(y, scratch, width);
      const uint8_t* p = scratch;
      for (int32_t x = 0; x < width; x++, p += 3) out[x] = Gray(p[0], p[1], p[2]);
      return;
    }
    case RowKind::GrayAlpha: {
      pict.ReadRowRGBA(y, scratch, width, !mask);
      if (mask && maskWidth) {
        mask->ReadMaskAlpha(y, scratch + 3, maskWidth < width ? maskWidth : width, 4);
      }
      const uint8_t* p = scratch;
      for (int32_t x = 0; x < width; x++, p += 4, out += 2) {
        out[0] = Gray(p[0], p[1], p[2]);
        out[1] = p[3];
      }
      return;
    }
    case RowKind::Palette: {
      pict.ReadRowRGB(y, scratch, width);
      // Neighbouring pixels mostly share a colour; the search result is the
      // same whether or not it is repeated.
      RBColor last = 0xFFFFFFFF;  // never a host colour: bits 24-31 set
      uint8_t lastIndex = 0;
      const uint8_t* p = scratch;
      for (int32_t x = 0; x < width; x++, p += 3) {
        RBColor color = (static_cast<RBColor>(p[0]) << 16) | (static_cast<RBColor>(p[1]) << 8) | p[2];
        if (color != last) {
          last = color;
          lastIndex = palette->IndexOf(color);
        }
        out[x] = lastIndex;
      }
      return;
    }
  }
}

// What the caller asked for; the row kind also depends on the alpha found.
enum class Loader { Color, Gray, Palette };

bool LoadPictureRows(PNGWriter& w, REALpicture picture, REALpicture mask, Loader loader) {
  if (!picture) {
    RaiseException("NilObjectException", "Picture is nil");
    return false;
  }
  if (w.Core.Busy) return false;
  ReleaseRows(w);
  PictureReader pict;
  PictureReader maskEditor;
  if (!pict.GetPictureEditor(picture, true, false)) return false;
  if (mask && !maskEditor.GetPictureEditor(mask, true, false)) return false;
  // Without a mask, a picture with an alpha channel gives its own alpha.
  const bool alpha = mask || pict.hasAlphaChannel;
  RowKind kind = loader == Loader::Palette ? RowKind::Palette
                 : loader == Loader::Gray  ? (alpha ? RowKind::GrayAlpha : RowKind::Gray)
                                           : (alpha ? RowKind::RGBA : RowKind::RGB);

  int32_t width = pict.width < 0 ? 0 : pict.width;
  int32_t height = pict.height < 0 ? 0 : pict.height;
  RowLayout layout = LayoutOf(kind);
  size_t rowBytes;
  if (!CheckedBufferSize(static_cast<size_t>(width), static_cast<size_t>(layout.bytesPerPixel), &rowBytes)) {
    return false;
  }
  uint8_t** rows = AllocateRows(height, rowBytes);
  if (!rows) return false;
  size_t scratchBytes = 0;
  std::unique_ptr<uint8_t[]> scratch;
  if (kind == RowKind::Gray || kind == RowKind::GrayAlpha || kind == RowKind::Palette) {
    if (!CheckedBufferSize(static_cast<size_t>(width), 4, &scratchBytes)) scratchBytes = 0;
    scratch.reset(new (std::nothrow) uint8_t[scratchBytes ? scratchBytes : 1]);
    if (!scratchBytes || !scratch) {
      FreeRowTable(rows, height);
      return false;
    }
  }

  std::optional<PaletteLookup> palette;
  if (kind == RowKind::Palette) palette.emplace(w);
  // A mask without rows has no pixels to give: every pixel is opaque.
  const bool maskPixels = maskEditor.height > 0 && maskEditor.width > 0;
  for (int32_t y = 0; y < height; y++) {
    ConvertRow(palette ? &*palette : nullptr, kind, pict, mask ? &maskEditor : nullptr,
               maskPixels ? maskEditor.width : 0, y, width, scratch.get(), rows[y]);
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
  return LoadPictureRows(w, picture, mask, Loader::Color);
}

bool LoadGrayPictureToRowPointers(PNGWriter& w, REALpicture picture, REALpicture mask) {
  return LoadPictureRows(w, picture, mask, Loader::Gray);
}

bool LoadPalettePictureToRowPointers(PNGWriter& w, REALpicture picture) {
  return LoadPictureRows(w, picture, nullptr, Loader::Palette);
}
