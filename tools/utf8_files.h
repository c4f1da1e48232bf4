// Files named by UTF-8 paths, as the tool's arguments are on every
// platform (Windows opens them by their UTF-16 names).
#pragma once

#include <cstdio>
#include <string>

FILE* OpenUtf8File(const std::string& path, const char* mode);
