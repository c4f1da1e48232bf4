// The palette and its transparency: the colours and alphas given, then
// the PLTE and tRNS chunks.
#include <png.h>

#include "host/entry_points.h"
#include "host/messages.h"
#include "host/services.h"
#include "png/protected_call.h"
#include "writer/writer.h"

namespace {

constexpr int32_t kPaletteSize = 256;

int32_t EntriesInUse(RBInteger upperBound) {
  RBInteger n = upperBound + 1;
  if (n < 0) return 0;
  return n > kPaletteSize ? kPaletteSize : static_cast<int32_t>(n);
}

}  // namespace

void FillPalette(PNGWriter& w, REALarrayColor colors) {
  w.PaletteSet = true;
  w.PaletteCount = EntriesInUse(RuntimeUBound(colors));
  for (int32_t i = 0; i < w.PaletteCount; i++) {
    RBColor color = 0;
    REALGetArrayValue(colors, i, &color);
    w.Palette[i] = color;
  }
}

bool SetPaletteData(PNGWriter& w, REALarrayColor colors) {
  if (!colors) return false;
  // The tables are the PLTE already written and what pictures are matched
  // against: indexes of another palette would be wrong in the file.
  if (InfoFixed(w)) return RefuseWithError(w, msg::kPaletteFixed);
  FillPalette(w, colors);
  return true;
}

bool SetAlphaData(PNGWriter& w, REALarrayInteger alphas, REALarrayColor colors) {
  if (!colors || !alphas) return false;
  if (InfoFixed(w)) return RefuseWithError(w, msg::kPaletteFixed);
  FillPalette(w, colors);
  w.AlphaCount = EntriesInUse(RuntimeUBound(alphas));
  for (int32_t i = 0; i < w.AlphaCount; i++) {
    RBInteger upper = RuntimeUBound(alphas);
    if (i > upper) {
      RaiseOutOfBoundsException(i, upper + 1);
      w.Alphas[i] = 0;
    } else {
      w.Alphas[i] = static_cast<uint8_t>(REALGetArrayValueInteger(alphas, i));
    }
  }
  w.AlphasSet = true;
  // Translucent entries go in front of the opaque ones, so a tRNS chunk of
  // the first entries covers them all. This exact exchange order decides
  // each colour's index; colour and alpha always move together.
  int32_t k = w.PaletteCount < w.AlphaCount ? w.PaletteCount : w.AlphaCount;
  for (int32_t i = 0; i + 1 < k; i++) {
    for (int32_t j = i + 1; j < k; j++) {
      if (w.Alphas[j] < w.Alphas[i]) {
        RBColor color = w.Palette[i];
        w.Palette[i] = w.Palette[j];
        w.Palette[j] = color;
        uint8_t alpha = w.Alphas[i];
        w.Alphas[i] = w.Alphas[j];
        w.Alphas[j] = alpha;
      }
    }
  }
  return true;
}

bool SetPalette(PNGWriter& w) {
  return Protected(w, [&r = w] {
    if (InfoFixed(r)) png_error(Png(r), msg::kPaletteFixed);
    png_color entries[kPaletteSize];
    int32_t count = r.PaletteCount < 0 ? 0 : r.PaletteCount > kPaletteSize ? kPaletteSize : r.PaletteCount;
    for (int32_t i = 0; i < count; i++) {
      entries[i].red = RedOf(r.Palette[i]);
      entries[i].green = GreenOf(r.Palette[i]);
      entries[i].blue = BlueOf(r.Palette[i]);
    }
    png_set_PLTE(Png(r), Info(r), entries, count);
    return true;
  });
}

bool SetAlphas(PNGWriter& w) {
  return Protected(w, [&r = w] {
    if (InfoFixed(r)) png_error(Png(r), msg::kTransparencyFixed);
    if (r.AlphaCount <= 0) return true;
    // Only entries that have a colour were ordered by SetAlphaData, and a
    // tRNS chunk longer than the palette is refused when it is written: the
    // alphas of missing colours are left out.
    int32_t k = r.AlphaCount < r.PaletteCount ? r.AlphaCount : r.PaletteCount;
    if (k > kPaletteSize) k = kPaletteSize;
    int32_t translucent = 0;
    for (int32_t i = 0; i < k; i++) {
      if (r.Alphas[i] != 255) translucent++;
    }
    if (translucent > 0) png_set_tRNS(Png(r), Info(r), r.Alphas, translucent, nullptr);
    return true;
  });
}
