/*
 * Tests against 0 because _isatty reports a character device by any nonzero value.
 */
#if defined(_WIN32)
#include <io.h>

#include <cstdio>

#include "terminal.h"

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }
#endif
