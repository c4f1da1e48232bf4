/*
 * Lends the host's memory blocks to libpng as image rows, without copying pixels. LoadRows locks
 * the array and builds a table of block pointers; RefreshBorrowedRows later reads the pointers and
 * lengths again into that same table. Both record the shortest block as RowLength, the length
 * every usable row is sure to have.
 */
#include <cstdint>
#include <cstdlib>

#include "host/checked_size.h"
#include "host/entry_points.h"
#include "host/messages.h"
#include "host/services.h"
#include "writer/writer.h"

namespace {

// Bytes of one block; none when the host cannot tell, so libpng is never
// handed a row it might read past the end of.
size_t BlockLength(REALmemoryBlock block) {
  RBInteger size = memoryBlockGetSize(block);
  return size < 0 ? 0 : static_cast<size_t>(size);
}

}  // namespace

bool LoadRows(PNGWriter& w, REALarrayMemoryBlock rows) {
  if (!rows) return false;
  if (!RefuseBusy(w)) return false;
  ReleaseRows(w);
  w.RowSource = rows;
  REALLockObject(rows);

  RBInteger n = RuntimeUBound(rows) + 1;
  if (n < 0) n = 0;
  size_t arrayBytes;
  if (n > INT32_MAX || !CheckedBufferSize(static_cast<size_t>(n), sizeof(uint8_t*), &arrayBytes))
    return false;
  // At least one slot: calloc of 0 may return null, which would make an empty array look like a
  // lack of memory.
  uint8_t** table = static_cast<uint8_t**>(calloc(n ? static_cast<size_t>(n) : 1, sizeof(uint8_t*)));
  if (!table) return false;

  size_t shortest = SIZE_MAX;
  for (RBInteger i = 0; i < n; i++) {
    // Read again for each row, so an array that has shrunk since the count was taken is not
    // indexed past its end.
    RBInteger upper = RuntimeUBound(rows);
    void* bytes = nullptr;
    if (i > upper) {
      RaiseOutOfBoundsException(i, upper + 1);
    } else {
      REALobject block = REALGetArrayValueObject(rows, i);
      bytes = memoryBlockGetPtr(block);
      if (bytes) {
        size_t length = BlockLength(block);
        if (length < shortest) shortest = length;
      }
      REALUnlockObject(block);
    }
    if (!bytes) {
      free(table);
      RaiseNilObject(msg::kRowNil);
      return false;
    }
    table[i] = static_cast<uint8_t*>(bytes);
  }

  w.Height = n;
  w.Rows = table;
  w.RowCount = static_cast<int32_t>(n);
  w.RowLength = shortest;
  return true;
}

// Stops at the first missing block and returns the rows before it: 6 if block 6 of 10 is gone.
// Later table entries keep their old pointers and must not be read.
int32_t RefreshBorrowedRows(PNGWriter& w) {
  if (!w.RowSource || !w.Rows) return 0;
  int32_t usable = 0;
  size_t shortest = SIZE_MAX;
  for (int32_t i = 0; i < w.RowCount; i++) {
    void* bytes = nullptr;
    if (i <= RuntimeUBound(w.RowSource)) {
      REALobject block = REALGetArrayValueObject(w.RowSource, i);
      bytes = memoryBlockGetPtr(block);
      if (bytes) {
        size_t length = BlockLength(block);
        if (length < shortest) shortest = length;
      }
      // The array keeps the block alive while libpng reads it.
      REALUnlockObject(block);
    }
    if (!bytes) break;
    w.Rows[i] = static_cast<uint8_t*>(bytes);
    usable++;
  }
  w.RowLength = usable ? shortest : 0;
  return usable;
}
