/*
 * Counts stderr as a terminal only when isatty answers exactly 1.
 */
#if !defined(_WIN32)
#include <unistd.h>

#include "terminal.h"

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }
#endif
