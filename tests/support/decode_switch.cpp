/*
 * Sets the variable for the whole process; on Windows an empty value removes it.
 */
#include "decode_switch.h"

#include <cstdlib>

void AskForPlainDecode(bool plain) {
#ifdef _WIN32
  _putenv_s("PNGZUX_DECODE", plain ? "plain" : "");
#else
  if (plain) {
    setenv("PNGZUX_DECODE", "plain", 1);
  } else {
    unsetenv("PNGZUX_DECODE");
  }
#endif
}
