// The static declaration tables that REALPluginMain hands to the host. Each
// subsystem defines its own class record next to the code it declares.
#pragma once

#include "host/abi.h"

extern REALclassDefinition gPNGReaderClass;       // src/reader
extern REALclassDefinition gPNGWriterClass;       // src/writer
extern REALclassDefinition gPNGPictureClass;      // src/oneshot
extern REALclassDefinition gFolderItemExtension;  // src/oneshot
extern REALmethodDefinition gGlobalMethods[6];    // src/oneshot
constexpr int kGlobalMethodCount = 6;

// Shared method "PNGLibVersion as string" of all three classes.
extern "C" REALstring GetPNGVersion();
