// The PNGWriter record: made, its rows let go of, and reset.
#include <png.h>

#include <cstdlib>

#include "host/entry_points.h"
#include "host/messages.h"
#include "platform/atomic_file.h"
#include "png/protected_call.h"
#include "writer/frame_image_data.h"
#include "writer/memory_destination.h"
#include "writer/writer.h"

bool Init(PNGWriter& w, REALobject owner, HandlerLookup handlers) {
  w = PNGWriter{};
  if (!InitCore(w.Core, owner, handlers)) return false;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &w.Core, CoreErrorCallback, CoreWarningCallback);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    // Core.Png is set only once both structs exist, so a later Close would not find this one: it
    // is destroyed on the spot.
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
  // The block pointers sit right behind the row pointers: with count 100 the first is rows[100]. A
  // smaller count than the table was made with would free row pointers, a larger one would read
  // past its end.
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
  // RowSource decides above how the table is freed, so it is let go of only afterwards.
  if (w.RowSource) {
    REALUnlockObject(w.RowSource);
    w.RowSource = nullptr;
  }
  w.RowLength = 0;
}

void Close(PNGWriter& w) {
  ReleaseCore(w.Core, false);
  ReleaseFrameEncoder(w);
  ReleaseRows(w);
  DiscardFileDestination(w);
  FreeMemoryData(w.MemoryData);
  w = PNGWriter{};
}

bool RefuseBusy(PNGWriter& w) {
  if (!w.Core.Busy) return true;
  RaiseErrorEvent(w.Core, msg::kWriterBusy);
  return false;
}

bool RefuseWithError(PNGWriter& w, const char* message) {
  return Protected(w, [&r = w, message] {
    png_error(Png(r), message);
    // Not reached, as png_error leaves by longjmp: it only gives the lambda its bool result.
    return false;
  });
}
