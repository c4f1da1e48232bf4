// The instance data of PNGReaderZUX: the two source properties, then the
// reader's record. The host reads and writes the standard properties in
// place, so their offsets are part of the host interface.
#pragma once

#include <cstddef>

#include "reader/reader.h"

struct PNGReaderInstance {
  REALstring SourceData;      // counted
  REALfolderItem SourceFile;  // counted
  PNGReader Reader;
};

// Byte offset of a PNGReader field in the instance data.
constexpr size_t ReaderField(size_t offset) { return offsetof(PNGReaderInstance, Reader) + offset; }

// The documented 32-bit layout of the standard properties.
static_assert(sizeof(void*) != 4 || ReaderField(offsetof(PNGReader, InterlaceType)) == 8, "layout");
static_assert(sizeof(void*) != 4 || ReaderField(offsetof(PNGReader, Width)) == 28, "layout");
static_assert(sizeof(void*) != 4 || ReaderField(offsetof(PNGReader, Mask)) == 56, "layout");
static_assert(sizeof(void*) != 4 || ReaderField(offsetof(PNGReader, Pict)) == 60, "layout");
static_assert(sizeof(void*) != 4 || ReaderField(offsetof(PNGReader, SwapRB)) == 64, "layout");
static_assert(sizeof(void*) != 4 || ReaderField(offsetof(PNGReader, AllowDamaged)) == 65, "layout");
static_assert(sizeof(void*) != 4 || offsetof(PNGReaderInstance, SourceFile) == 4, "layout");
