// The process-wide switch that makes every read take plain libpng, as a
// program can set it: the comparisons run one file both ways.
#pragma once

// PNGZUX_DECODE=plain when plain, unset otherwise.
void AskForPlainDecode(bool plain);
