// pngzux --timings: where a run's wall time goes, a line a phase on stderr
// at its end, so that a benchmark can tell the tool's own work (its files,
// its pictures) from the plugin's.
#pragma once

namespace timings {

void Enable();
// The wall time since the last mark (or since Enable) belongs to phase, a
// string that lives for the run ("tool: ...", "plugin: ...").
void Mark(const char* phase);
// "pngzux timing: PHASE: MS ms" for each phase, in the order first marked.
void Print();

}  // namespace timings
