// Rows borrowed from the memory blocks of a host array (SetRows).
#pragma once

#include "writer/writer.h"

// Looks every borrowed row up again in RowSource just before libpng reads
// them: the program may have resized or replaced blocks, or shrunk the
// array, since SetRows took the addresses. Returns how many leading rows
// still have bytes; Rows holds their current addresses and RowLength the
// shortest of their sizes. RowCount stays the size of the table.
int32_t RefreshBorrowedRows(PNGWriter& w);
