// The growable byte buffer behind the in-memory destination.
#pragma once

#include <cstddef>

#include "writer/writer.h"

// Initial reservations: when the destination is opened, and when libpng
// writes after Finish took the buffer.
constexpr size_t kMemoryDataReserve = 0x800000;
constexpr size_t kMemoryDataRefill = 0x100000;

// An empty buffer with room for reserve bytes, or null.
PNGMemoryData* NewMemoryData(size_t reserve);
void FreeMemoryData(PNGMemoryData* data);
// False, with the buffer unchanged, when it cannot grow (no memory, or past
// what a host string can hold).
bool AppendMemoryData(PNGMemoryData& data, const void* bytes, size_t length);

// libpng's write and flush functions for the in-memory destination; the I/O
// pointer is the record.
void WriteFunction(png_struct* png, unsigned char* data, size_t length);
void FlushFunction(png_struct* png);
