#include <climits>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "host/entry_points.h"
#include "host/checked_size.h"
#include "writer/borrowed_rows.h"
#include "writer/callbacks.h"
#include "writer/fast_image_data.h"
#include "writer/memory_destination.h"
#include "writer/recovery_point.h"

namespace {

// Refusals of our own. They go through libpng's error path like libpng's
// own (png_error inside the recovery point), so every refused write raises
// Error and the operation fails; WriteRow, which has no result, is refused
// the same way. Nothing is read or written before the check.
constexpr const char* kInfoAlreadyWritten = "The image information has already been written";
constexpr const char* kRowsStarted = "Rows have already been written";
constexpr const char* kNoRows = "No rows to write";
constexpr const char* kTooFewRows = "Fewer rows than the image height";
constexpr const char* kRowTooShort = "Row is shorter than the image row";
constexpr const char* kRowWithoutBytes = "Row has no bytes";
constexpr const char* kRowSizeUnknown = "The size of the row cannot be told";
// libpng would go on after the last row with a second zlib stream, and after
// the image end with chunks behind IEND: a corrupt file behind a true result.
constexpr const char* kImageComplete = "All rows of the image have been written";
constexpr const char* kAlreadyEnded = "The image end has been written";
// libpng would end a half-written image with an unfinished zlib stream and
// report success.
constexpr const char* kImageIncomplete = "Not all rows of the image have been written";
constexpr const char* kImageDataFailed = "An earlier error stopped the image data";
// libpng's texts for what it would refuse itself (png_write_image before
// png_write_info writes nothing at all, without a word).
constexpr const char* kInfoNotWritten = "png_write_info was never called before png_write_row";
constexpr const char* kInvalidHeader = "Invalid IHDR data";
constexpr const char* kUnknownFilter = "Unknown row filter for method 0";

bool HasDestination(const PNGWriter& w) { return w.FileStream || w.MemoryDestination; }

bool FitsUInt32(RBInteger value) {
  return value >= 0 && static_cast<uint64_t>(value) <= UINT32_MAX;
}
bool FitsInt(RBInteger value) { return value >= INT_MIN && value <= INT_MAX; }

// Bytes libpng reads for one row of the written header: full rows without
// interlacing or under libpng's interlace handling, otherwise the row of the
// reduced image of the pass libpng is in.
size_t RowBytesNow(const PNGWriter& w, bool interlaceHandling) {
  size_t width = w.FrozenWidth;
  if (w.FrozenInterlaced && !interlaceHandling) {
    int pass = png_get_current_pass_number(Png(w));
    if (pass < 7) width = PNG_PASS_COLS(w.FrozenWidth, pass);
  }
  // Samples below 8 bits share bytes; 16-bit samples take two.
  size_t samples;
  if (!CheckedMultiply(width, w.FrozenChannels, &samples)) return SIZE_MAX;
  size_t bits;
  if (!CheckedMultiply(samples, w.FrozenBitDepth, &bits) || bits > SIZE_MAX - 7) return SIZE_MAX;
  return (bits + 7) / 8;
}

// Every row of the written header has gone to libpng: it has left the last
// pass, or the last row of an image without interlacing.
bool ImageComplete(const PNGWriter& w) {
  png_const_structrp png = Png(w);
  if (w.FrozenInterlaced) return png_get_current_pass_number(png) >= 7;
  return png_get_current_row_number(png) >= w.FrozenHeight;
}

bool InfoWritten(const PNGWriter& w) { return w.Core.Now >= Stage::kInfoDone; }
bool ImageDataFailed(const PNGWriter& w) { return w.Core.Now == Stage::kImageData; }

// BitDepth 0 stands for 8.
RBInteger DepthProperty(const PNGWriter& w) { return w.BitDepth == 0 ? 8 : w.BitDepth; }

// The program changed a property the written header came from: its rows
// would be of another image than the one the file announces.
bool HeaderPropertiesChanged(const PNGWriter& w) {
  return w.Width != w.InfoWidth || w.Height != w.InfoHeight || w.Type != w.InfoType ||
         DepthProperty(w) != w.InfoBitDepth;
}

bool RowsStarted(const PNGWriter& w) {
  png_const_structrp png = Png(w);
  return png_get_current_pass_number(png) != 0 || png_get_current_row_number(png) != 0;
}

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

// Every row is there, as long as the written header's rows (FrozenHeight
// rows of FrozenWidth pixels; FrozenInterlaced tells whether libpng runs
// its passes). Runs under the recovery point; images without interlacing
// take the writer's own filtering and compression on threads.
void EncodeRows(PNGWriter& r, FastImageData& fast) {
  r.InterlaceHandling = true;      // png_write_image switches it on
  r.Core.Now = Stage::kImageData;  // until libpng comes back
  if (!WriteImageDataFast(r, fast)) png_write_image(Png(r), r.Rows);
  r.Core.Now = Stage::kInfoDone;
}

}  // namespace

bool Init(PNGWriter& w, REALobject owner, REALeventHandler error, REALeventHandler warning) {
  w = PNGWriter{};
  if (!InitCore(w.Core, owner, error, warning)) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w.Core, CoreErrorCallback,
                                            CoreWarningCallback);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  w.Core.Png = png;
  w.Core.Info = info;
  InstallNoDestination(png);
  return true;
}

void FreeRowTable(uint8_t** rows, int32_t count) {
  if (!rows) return;
  for (int32_t i = 0; i < kRowBlockSlots; i++) free(rows[count + i]);
  free(rows);
}

void ReleaseRows(PNGWriter& w) {
  if (w.Rows) {
    if (w.RowSource) {
      free(w.Rows);  // the rows are the blocks' own bytes
    } else {
      FreeRowTable(w.Rows, w.RowCount);
    }
    w.Rows = nullptr;
    w.RowCount = 0;
  }
  if (w.RowSource) {
    REALUnlockObject(w.RowSource);
    w.RowSource = nullptr;
  }
  w.RowLength = 0;
}

void Close(PNGWriter& w) {
  ReleaseCore(w.Core, false);
  ReleaseRows(w);
  DiscardFileDestination(w);
  FreeMemoryData(w.MemoryData);
  w = PNGWriter{};
}

bool SetHeader(PNGWriter& w, signed char interlace, RBInteger filter, RBInteger compression) {
  return Protected(w, [interlace, filter, compression](PNGWriter& r) {
    png_structp png = Png(r);
    // libpng would take a new header after png_write_info and give the rows
    // its sizes, while the file keeps the old one.
    if (InfoFixed(r)) png_error(png, kHeaderFixed);
    // A property libpng's parameter cannot hold is refused, not cut down to
    // some other, valid header.
    if (!FitsUInt32(r.Width) || !FitsUInt32(r.Height) || !FitsInt(r.Type) || !FitsInt(r.BitDepth)) {
      png_error(png, kInvalidHeader);
    }
    png_set_IHDR(png, Info(r), static_cast<png_uint_32>(r.Width), static_cast<png_uint_32>(r.Height),
                 HeaderBitDepth(r),
                 static_cast<int>(r.Type), interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (filter >= 0) {
      if (!FitsInt(filter)) png_error(png, kUnknownFilter);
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
  return Protected(w, [](PNGWriter& r) {
    png_structp png = Png(r);
    png_infop info = Info(r);
    // A second png_write_info repeats the chunks after IHDR (PLTE twice is
    // a broken PNG), and one after a failed call the signature and IHDR as
    // well: the information is handed to libpng once.
    if (r.Core.Now >= Stage::kInfoStarted) png_error(png, kInfoAlreadyWritten);
    if (!HasDestination(r)) png_error(png, kNoDestinationMessage);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0;
    // Checks the header with libpng's own texts, as png_write_info would.
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
    Advance(r.Core, Stage::kInfoStarted);
    r.InfoWidth = r.Width;
    r.InfoHeight = r.Height;
    r.InfoType = r.Type;
    r.InfoBitDepth = DepthProperty(r);
    SettleBackground(r);
    r.TimeWritten = png_get_valid(png, info, PNG_INFO_tIME) != 0;
    r.FrozenWidth = width;
    r.FrozenHeight = height;
    r.FrozenChannels = png_get_channels(png, info);
    r.FrozenBitDepth = static_cast<uint32_t>(depth);
    r.FrozenInterlaced = interlace != PNG_INTERLACE_NONE;
    png_write_info(png, info);
    Advance(r.Core, Stage::kInfoDone);
    return true;
  });
}

bool WriteRows(PNGWriter& w) {
  if (!Callable(w)) return false;
  int32_t usable = w.RowSource ? RefreshBorrowedRows(w) : w.RowCount;
  // Threads and buffers of the writer's own image data path live here, so
  // they are stopped and freed however the body below leaves.
  FastImageData fast;
  FastImageData* fastData = &fast;
  return Protected(w, [usable, fastData](PNGWriter& r) {
    png_structp png = Png(r);
    // png_write_image takes the height of the header it wrote, and nothing
    // at all before WriteInfo: the rows are checked against that header.
    if (!InfoWritten(r)) png_error(png, kInfoNotWritten);
    if (!HasDestination(r)) png_error(png, kNoDestinationMessage);
    if (HeaderPropertiesChanged(r)) png_error(png, kHeaderPropertiesFixed);
    // png_write_image starts at the first row whatever libpng has had.
    if (Ended(r) || RowsStarted(r)) png_error(png, kRowsStarted);
    if (!r.Rows || usable <= 0) png_error(png, kNoRows);
    if (static_cast<uint32_t>(usable) < r.FrozenHeight) png_error(png, kTooFewRows);
    if (r.RowLength < RowBytesNow(r, true)) png_error(png, kRowTooShort);
    if (ImageDataFailed(r)) png_error(png, kImageDataFailed);
    EncodeRows(r, *fastData);
    return true;
  });
}

void WriteRow(PNGWriter& w, const void* row, RBInteger available) {
  Protected(w, [row, available](PNGWriter& r) {
    png_structp png = Png(r);
    if (!row) png_error(png, kRowWithoutBytes);
    if (!InfoWritten(r)) png_error(png, kInfoNotWritten);
    if (!HasDestination(r)) png_error(png, kNoDestinationMessage);
    if (HeaderPropertiesChanged(r)) png_error(png, kHeaderPropertiesFixed);
    if (Ended(r) || ImageComplete(r)) png_error(png, kImageComplete);
    // libpng reads a whole row: a block the host cannot measure might be
    // shorter.
    if (available < 0) png_error(png, kRowSizeUnknown);
    if (static_cast<uint64_t>(available) < RowBytesNow(r, r.InterlaceHandling)) png_error(png, kRowTooShort);
    if (ImageDataFailed(r)) png_error(png, kImageDataFailed);
    r.Core.Now = Stage::kImageData;  // until libpng comes back
    png_write_row(png, static_cast<png_const_bytep>(row));
    r.Core.Now = Stage::kInfoDone;
    return true;
  });
}

bool WriteEnd(PNGWriter& w) {
  return Protected(w, [](PNGWriter& r) {
    png_structp png = Png(r);
    if (!HasDestination(r)) png_error(png, kNoDestinationMessage);
    if (Ended(r)) png_error(png, kAlreadyEnded);
    // Before any row libpng refuses with its own text.
    if (ImageDataFailed(r)) png_error(png, kImageDataFailed);
    if (InfoWritten(r) && RowsStarted(r) && !ImageComplete(r)) png_error(png, kImageIncomplete);
    // libpng 1.6 writes eXIf in png_write_end as well as in png_write_info,
    // and PNG allows one, before the image data: it went out with the
    // information.
    png_set_invalid(png, Info(r), PNG_INFO_eXIf);
    png_write_end(png, Info(r));
    r.Core.Now = Stage::kEnded;
    // The PNG is complete: the file replaces the old one now. A full disk
    // shows here, not as a truncated file behind a true result.
    if (!CommitFileDestination(r)) png_error(png, "Write Error");
    return true;
  });
}
