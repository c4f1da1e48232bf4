#if !defined(_WIN32)
#include "entry.h"

// Arguments arrive as the bytes the shell gave, UTF-8 on current systems.
int main(int argc, char** argv) { return RunTool(argc, argv); }
#endif
