// Loading a plugin library as the host does, one small file per platform.
#pragma once

#include <string>

namespace standin {

// The library at path, loaded with its symbols resolved now, or null with
// the loader's message in error.
void* OpenLibrary(const std::string& path, std::string& error);
// Whether the library at path is in the process (without loading it).
bool LibraryIsLoaded(const std::string& path);
void* LibrarySymbol(void* library, const char* name);
void CloseLibrary(void* library);

}  // namespace standin
