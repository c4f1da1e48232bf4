// Internal: the process-wide host-kind flags of the picture editors.
#pragma once

// Both flags back to false, so that one test process can play several kinds
// of host in turn. Never called by the plugin itself.
void ResetHostKindForTesting();
