// The system and byte order this build is for, as constants: code that
// differs only in a value asks these instead of an #if of its own.
#pragma once

enum class Os { kLinux, kMacOS, kWindows };

constexpr Os kThisOs =
#if defined(__APPLE__)
    Os::kMacOS;
#elif defined(_WIN32)
    Os::kWindows;
#else
    Os::kLinux;  // and any other POSIX system
#endif

constexpr bool kBigEndian =
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    true;
#else
    false;
#endif
