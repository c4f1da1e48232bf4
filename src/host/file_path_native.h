// The path a host gives for a FolderItem, before the platform's own checks.
#pragma once

#include "pngzux/abi.h"

// "NativePath" as UTF-8, allocated with malloc (the caller frees it). Null
// when the host gives none, or an empty one, or one with a NUL inside.
char* NativePathUTF8(REALfolderItem file);
