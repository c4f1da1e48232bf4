// Whether the tool's standard error is a terminal (then a batch shows its
// progress there).
#pragma once

bool StderrIsTerminal();
