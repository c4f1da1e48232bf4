// The declaration tables that REALPluginMain hands to the host, one per
// class and module, built in src/plugin from the handles of
// pngzux/declarations.h.
#pragma once

#include <cstdint>

#include "pngzux/abi.h"

// The class-definition version of the current layout, which the glue
// registers first.
constexpr int32_t kLatestControlVersion = 13;
// Set by REALPluginMain: the class-definition version this host reads (9
// to 13), and the part of the module names ("PNG").
extern int32_t CurrentREALControlVersion;
extern const char* gpartname;

extern REALclassDefinition gPNGReaderClass;
extern REALclassDefinition gPNGWriterClass;
extern REALclassDefinition gPNGPictureClass;
extern REALclassDefinition gFolderItemExtension;
constexpr int kGlobalMethodCount = 6;
extern REALmethodDefinition gGlobalMethods[kGlobalMethodCount];

// Shared method "PNGLibVersion as string" of all three classes.
REALstring GetPNGVersion();
