/*
 * Looks the name up with dlsym in the process's global scope.
 */
#ifndef _WIN32
#include <dlfcn.h>

#include "platform/process_functions.h"

void* FindInProcess(const char* name) { return dlsym(RTLD_DEFAULT, name); }
#endif
