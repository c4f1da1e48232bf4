// The buffer of every file the plugin reads or writes through a C stream.
#pragma once

#include <cstddef>

constexpr size_t kFileBufferSize = 0x100000;  // 1 MiB, fully buffered
