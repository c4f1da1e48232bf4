// UTF-8 and UTF-16 for the Windows calls that name files: the host, the
// plugin and the tool speak UTF-8, Windows' own file names are UTF-16.
#pragma once

#if defined(_WIN32)
#include <cwchar>

// UTF-16 of utf8, allocated with malloc (the caller frees it); null for
// bytes that are not UTF-8.
wchar_t* WidenedUTF8(const char* utf8);
// UTF-8 of wide, allocated with malloc (the caller frees it); null for an
// unpaired surrogate.
char* NarrowedUTF16(const wchar_t* wide);
#endif
