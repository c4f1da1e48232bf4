#include <atomic>
#include <cstdlib>
#include <optional>

#include "host/checked_size.h"
#include "host/services.h"
#include "picture/editor.h"
#include "threads/bands.h"
#include "writer/encoder_threads.h"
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

// Picture row y as row kind's bytes. scratch holds width * 4 bytes for the
// kinds that are computed from colours.
void ConvertRow(const PaletteLookup* palette, RowKind kind, const PictureEditor& pict,
                const PictureEditor* mask, int32_t maskWidth, int32_t y, int32_t width, uint8_t* scratch,
                uint8_t* out) {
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
        RBColor color = HostColor(p[0], p[1], p[2]);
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

// What a band needs to make its rows; shared by the bands, read-only but
// for its own rows and the failure flag.
struct RowJob {
  const PaletteLookup* palette;
  RowKind kind;
  const PictureEditor* pict;
  const PictureEditor* mask;
  int32_t maskWidth;
  int32_t width;
  size_t rowBytes;
  size_t scratchBytes;  // 0 for the kinds that need none
  int32_t height;
  uint8_t** rows;  // height rows, then the bands' blocks (RowTableEntries)
  std::atomic<uint32_t> blocks{0};
  std::atomic<bool> failed{false};
};

// Rows [first, end) in one zero-filled block of the band's own, then
// converted; on a failed allocation (here or in another band) it stops,
// and the caller frees every block made. One block a band, not one
// allocation a row: on fresh memory the allocator grew its heaps a few
// hundred times for the rows, each growth stopping every thread's page
// faults; the block comes first, so the faults do not interrupt the
// conversion either.
bool MakeBand(void* context, int32_t first, int32_t end) {
  RowJob& job = *static_cast<RowJob*>(context);
  const size_t stride = RowStride(job.rowBytes);
  uint8_t** rows = job.rows;
  uint8_t* block = job.failed.load(std::memory_order_relaxed)
                       ? nullptr
                       : static_cast<uint8_t*>(calloc(static_cast<size_t>(end - first), stride));
  if (!block) {
    job.failed.store(true, std::memory_order_relaxed);
    return false;
  }
  rows[job.height + job.blocks.fetch_add(1)] = block;
  for (int32_t y = first; y < end; y++) rows[y] = block + stride * static_cast<size_t>(y - first);
  uint8_t* scratch = nullptr;
  if (job.scratchBytes) {
    scratch = static_cast<uint8_t*>(malloc(job.scratchBytes));
    if (!scratch) {
      job.failed.store(true, std::memory_order_relaxed);
      return false;
    }
  }
  const RowKind kind = job.kind;
  const PictureEditor& pict = *job.pict;
  const PictureEditor* mask = job.mask;
  const PaletteLookup* palette = job.palette;
  const int32_t maskWidth = job.maskWidth, width = job.width;
  for (int32_t y = first; y < end; y++) {
    ConvertRow(palette, kind, pict, mask, maskWidth, y, width, scratch, rows[y]);
  }
  free(scratch);
  return true;
}

// What the caller asked for; the row kind also depends on the alpha found.
enum class Loader { Color, Gray, Palette };

bool LoadPictureRows(PNGWriter& w, REALpicture picture, REALpicture mask, Loader loader) {
  if (!picture) return false;
  if (!RefuseBusy(w)) return false;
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
  size_t scratchBytes = 0;
  if (kind == RowKind::Gray || kind == RowKind::GrayAlpha || kind == RowKind::Palette) {
    if (!CheckedBufferSize(static_cast<size_t>(width), 4, &scratchBytes)) return false;
    if (!scratchBytes) scratchBytes = 1;
  }
  // Null entries until a band fills them, so a failure frees what was made.
  uint8_t** rows =
      static_cast<uint8_t**>(calloc(static_cast<size_t>(height) + kRowBlockSlots, sizeof(uint8_t*)));
  if (!rows) return false;

  std::optional<PaletteLookup> palette;
  if (kind == RowKind::Palette) palette.emplace(w);
  RowJob job;
  job.palette = palette ? &*palette : nullptr;
  job.kind = kind;
  job.pict = &pict;
  job.mask = mask ? &maskEditor : nullptr;
  // A mask without rows has no pixels to give: every pixel is opaque.
  job.maskWidth = maskEditor.height > 0 && maskEditor.width > 0 ? maskEditor.width : 0;
  job.width = width;
  job.rowBytes = rowBytes;
  job.scratchBytes = scratchBytes;
  job.height = height;
  job.rows = rows;
  // The encoder's rule on the bytes made: small pictures stay on this thread.
  unsigned bands = EncoderThreads(w.Threads, static_cast<uint64_t>(rowBytes) * height, MachineCores());
  if (!RunInBands(height, bands, MakeBand, &job)) {
    FreeRowTable(rows, height);
    return false;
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
