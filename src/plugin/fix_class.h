// The older class layout that hosts of class-definition version 9 read.
#pragma once

#include "pngzux/abi.h"

// A new 25-word record (calloc; the caller frees it after copying it over
// words 0-24 of the given record) whose tables are older-layout copies in
// permanent storage (plugin/permanent.h), for the rest of the process. The given record changes only in its
// event entries: each host-slot word then links to the entry's copy, whose
// slot the host fills in. Null, with nothing changed, when an allocation
// fails.
REALclassDefinition9* FixClass(REALclassDefinition& record);
// Ten-word copies of count property entries (permanent storage); null for a
// null table or a count of 0 or less, and when the storage is used up.
REALproperty9* FixProperties(const REALproperty* table, RBInteger count);
