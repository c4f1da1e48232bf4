/*
 * Answers null for every name, so FindFunction fails here.
 */
#ifdef _WIN32
#include "platform/process_functions.h"

void* FindInProcess(const char*) { return nullptr; }
#endif
