#include <png.h>

#include <cstring>

#include "host/entry_points.h"
#include "host/services.h"
#include "png/protected_call.h"
#include "reader/reader.h"

namespace {

constexpr double kDefaultScreenGamma = 1.8;

}  // namespace

// png_read_info runs once per reader: libpng's read state moves forward
// only, so a second call (also after a failed first one) is refused.
bool ApplyOptions(PNGReader& r, double gamma, double screenGamma) {
  if (!Ready(r) || r.Core.Now != Stage::kSourceOpen) return false;
  r.Gamma = gamma;
  r.ScreenGamma = screenGamma;
  AttachFastPath(r);
  if (!ReadHeader(r) && !ReadAgainAfterFallback(r, 0)) return false;
  Advance(r.Core, Stage::kInfoDone);
  return true;
}

bool ReadHeader(PNGReader& r) {
  Advance(r.Core, Stage::kInfoStarted);
  r.LimitWarning = nullptr;
  const double gamma = r.Gamma, screenGamma = r.ScreenGamma;
  const bool keep16 = r.Keep16Bit;
  png_structp png = Png(r);
  png_infop info = Info(r);
  // Comparisons that are false for NaN: a NaN screen gamma is the default,
  // a NaN gamma asks for no correction.
  const double screen = screenGamma > 0 ? screenGamma : kDefaultScreenGamma;
  PNGReader* record = &r;
  const bool ok = Protected(r, [&] {
    png_set_sig_bytes(png, 0);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, type = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &type, &interlace, nullptr, nullptr);
    record->Height = height;
    record->Width = width;
    record->ColorType = type;
    record->BitDepth = depth;
    record->InterlaceType = interlace;
    record->FileColorType = static_cast<uint8_t>(type);
    record->FileBitDepth = static_cast<uint8_t>(depth);

    // 16 bits a sample throughout when asked for: smaller depths widen.
    if (!keep16) {
      png_set_strip_16(png);
    } else if (depth < 16) {
      png_set_expand_16(png);
    }
    png_set_packing(png);
    png_set_packswap(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) {
      png_set_expand(png);
      png_set_gray_to_rgb(png);
    }
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (transparency) png_set_tRNS_to_alpha(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_PALETTE || type == PNG_COLOR_TYPE_GRAY_ALPHA ||
        transparency) {
      png_set_expand(png);
    }

    if (gamma > 0) {
      png_set_gamma(png, screen, 1.0 / gamma);
    } else if (gamma == 0) {
      double fileGamma = 0;
      if (png_get_gAMA(png, info, &fileGamma)) {
        png_set_gamma(png, screen, fileGamma);
      } else {
        png_set_gamma(png, screen, 1.0 / screen);  // leaves the samples as they are
      }
    }

    png_set_filler(png, keep16 ? 0xFFFF : 0xFF, PNG_FILLER_AFTER);
    record->Decoded16 = keep16;
    const int passes = png_set_interlace_handling(png);
    record->Interlacing = passes;
    record->DecodedPasses = static_cast<uint8_t>(passes);
    png_read_update_info(png, info);
    SetProgressTotal(record->Core, width, height, interlace != PNG_INTERLACE_NONE);
    record->DecodedColorType = png_get_color_type(png, info);
    record->ColorType = record->DecodedColorType;
  });
  return ok;
}
