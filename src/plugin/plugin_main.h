// Steps of REALPluginMain that tests check on their own.
#pragma once

#include <cstdint>

#include "pngzux/abi.h"

// Class-definition version a host of the given version reads (13 down to 9).
int32_t ChooseControlVersion(double hostVersion);
// The deferred console flags folded into 0x4/0x8 (hosts from 2010.029) or
// dropped (older hosts).
RBWord FoldConsoleFlags(RBWord flags, double hostVersion);
// FoldConsoleFlags on the class flags and on every method, shared method,
// property and shared property; events and constants keep theirs.
void FixConsoleFlags(REALclassDefinition& record, double hostVersion);
