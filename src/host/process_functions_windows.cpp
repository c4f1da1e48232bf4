/*
 * Looks nothing up: on Windows every name gives null.
 */
#ifdef _WIN32
#include "host/process_functions.h"

void* FindInProcess(const char*) { return nullptr; }
#endif
