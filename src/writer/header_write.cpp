// The header: what SetHeader gives libpng, and WriteInfo, which writes it
// with every chunk before the image data.
#include <png.h>

#include <climits>
#include <cstdint>

#include "host/messages.h"
#include "png/protected_call.h"
#include "writer/writer.h"

namespace {

bool FitsUInt32(RBInteger value) { return value >= 0 && static_cast<uint64_t>(value) <= UINT32_MAX; }
bool FitsInt(RBInteger value) { return value >= INT_MIN && value <= INT_MAX; }

// A filter type 0 to 4 as the flag libpng selects it by. libpng 1.6 maps
// the types itself but then stores the unmapped value while no row has been
// written, so type 0 would mean "all filters" and 1 to 4 "none". The flag
// values (8 to 248) and the types libpng refuses (5 to 7) pass unchanged.
int FilterFlags(int filter) {
  switch (filter) {
    case PNG_FILTER_VALUE_NONE: return PNG_FILTER_NONE;
    case PNG_FILTER_VALUE_SUB: return PNG_FILTER_SUB;
    case PNG_FILTER_VALUE_UP: return PNG_FILTER_UP;
    case PNG_FILTER_VALUE_AVG: return PNG_FILTER_AVG;
    case PNG_FILTER_VALUE_PAETH: return PNG_FILTER_PAETH;
    default: return filter;
  }
}

}  // namespace

bool SetHeader(PNGWriter& w, bool interlace, RBInteger filter, RBInteger compression) {
  return Protected(w, [&r = w, interlace, filter, compression] {
    png_structp png = Png(r);
    // libpng would take a new header after png_write_info and give the rows
    // its sizes, while the file keeps the old one.
    if (InfoFixed(r)) png_error(png, msg::kHeaderFixed);
    // A property libpng's parameter cannot hold is refused, not cut down to
    // some other, valid header.
    if (!FitsUInt32(r.Width) || !FitsUInt32(r.Height) || !FitsInt(r.Type) || !FitsInt(r.BitDepth)) {
      png_error(png, libpng_text::kInvalidHeader);
    }
    png_set_IHDR(png, Info(r), static_cast<png_uint_32>(r.Width), static_cast<png_uint_32>(r.Height),
                 HeaderBitDepth(r), static_cast<int>(r.Type),
                 interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    if (filter >= 0) {
      if (!FitsInt(filter)) png_error(png, libpng_text::kUnknownFilter);
      int flags = FilterFlags(static_cast<int>(filter));
      png_set_filter(png, PNG_FILTER_TYPE_BASE, flags);
      r.FilterSet = true;
      r.FilterValue = flags;
    }
    // zlib refuses a level above 9 when compression starts, INT_MAX included.
    if (compression >= 0) {
      int level = compression > INT_MAX ? INT_MAX : static_cast<int>(compression);
      png_set_compression_level(png, level);
      r.LevelSet = true;
      r.CompressionLevel = level;
    }
    return true;
  });
}

bool WriteInfo(PNGWriter& w) {
  return Protected(w, [&r = w] {
    png_structp png = Png(r);
    png_infop info = Info(r);
    // A second png_write_info repeats the chunks after IHDR (PLTE twice is
    // a broken PNG), and one after a failed call the signature and IHDR as
    // well: the information is handed to libpng once.
    if (r.Core.Now >= Stage::kInfoStarted) png_error(png, msg::kInfoAlreadyWritten);
    if (!HasDestination(r)) png_error(png, msg::kNoDestination);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0;
    // Checks the header with libpng's own texts, as png_write_info would.
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
    Advance(r.Core, Stage::kInfoStarted);
    r.InfoWidth = r.Width;
    r.InfoHeight = r.Height;
    r.InfoType = r.Type;
    r.InfoBitDepth = BitDepthProperty(r);
    SettleBackground(r);
    SettleHdrChunks(r);
    r.TimeWritten = png_get_valid(png, info, PNG_INFO_tIME) != 0;
    r.FrozenWidth = width;
    r.FrozenHeight = height;
    r.FrozenChannels = png_get_channels(png, info);
    r.FrozenBitDepth = static_cast<uint32_t>(depth);
    r.FrozenInterlaced = interlace != PNG_INTERLACE_NONE;
    SetProgressTotal(r.Core, width, height, r.FrozenInterlaced);
    // Every frame counts as large as the image.
    if (r.Animated) r.Core.Progress.total *= uint64_t(r.FramesDeclared) + (r.DefaultHidden ? 1 : 0);
    png_write_info(png, info);
    Advance(r.Core, Stage::kInfoDone);
    return true;
  });
}
