// Host versions at which the host changes what it expects of a plugin.
#pragma once

#include "host/services.h"

constexpr double kHostDeferredFlags = 2010.029;  // console flags folded, not dropped
constexpr double kHostVersion10 = 2012.0;        // class-definition version 10, string data
constexpr double kHostVersion11 = 2013.0;        // version 11; modules for extensions, globals
constexpr double kHostVersion12 = 2013.03;
constexpr double kHostVersion13 = 2013.04;
constexpr double kHostUTF8Always = 2015.03;    // string records no longer trusted for text
constexpr double kHostOpaqueRecords = 2016.0;  // string and array records not readable
constexpr double kHostNoModules = 3000.0;      // extensions and globals one by one again

inline bool HostAtLeast(double version) { return rbversion_rbversion >= version; }

// A host's string and array records may be read in place: only a 32-bit
// host before 2016.0. 64-bit hosts began with 2015r3, whose strings are
// opaque: there every string and array goes through the accessors.
inline bool HostRecordsReadable() { return sizeof(void*) == 4 && !HostAtLeast(kHostOpaqueRecords); }
