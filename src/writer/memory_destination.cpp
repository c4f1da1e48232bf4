#include "writer/memory_destination.h"

#include <png.h>

#include <cstdlib>
#include <cstring>

#include "host/checked_size.h"
#include "host/messages.h"
#include "writer/writer.h"

PNGMemoryData* NewMemoryData(size_t reserve) {
  PNGMemoryData* data = static_cast<PNGMemoryData*>(calloc(1, sizeof(PNGMemoryData)));
  if (!data) return nullptr;
  data->bytes = static_cast<unsigned char*>(calloc(reserve ? reserve : 1, 1));
  if (!data->bytes) {
    free(data);
    return nullptr;
  }
  data->capacity = reserve;
  return data;
}

void FreeMemoryData(PNGMemoryData* data) {
  if (!data) return;
  free(data->bytes);
  free(data);
}

bool AppendMemoryData(PNGMemoryData& data, const void* bytes, size_t length) {
  if (length > kMaxBufferSize - data.size) return false;
  size_t needed = data.size + length;
  if (needed > data.capacity) {
    // Doubling keeps appends amortised constant; the cap keeps the doubled
    // size itself from overflowing.
    size_t grown = data.capacity > kMaxBufferSize / 2 ? kMaxBufferSize : data.capacity * 2;
    if (grown < needed) grown = needed;
    unsigned char* moved = static_cast<unsigned char*>(realloc(data.bytes, grown));
    if (!moved) return false;
    data.bytes = moved;
    data.capacity = grown;
  }
  if (length) memcpy(data.bytes + data.size, bytes, length);
  data.size = needed;
  return true;
}

void WriteFunction(png_structp png, png_bytep data, size_t length) {
  PNGWriter* w = static_cast<PNGWriter*>(png_get_io_ptr(png));
  if (!w) return;
  if (!w->MemoryData) w->MemoryData = NewMemoryData(kMemoryDataRefill);
  // libpng's write callback has no result: a byte that cannot be kept ends
  // the operation through libpng's error path, so no PNG with a hole in it
  // is ever handed back as complete.
  if (!w->MemoryData || !AppendMemoryData(*w->MemoryData, data, length)) {
    png_error(png, libpng_text::kOutOfMemory);
  }
}

void FlushFunction(png_structp) {}
