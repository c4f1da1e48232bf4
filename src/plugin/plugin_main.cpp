// The library's only exported function: learns the host, adapts the static
// declaration tables to it and hands them over.
#include "plugin/plugin_main.h"

#include <cstdlib>
#include <cstring>

#include "host/entry_points.h"
#include "host/host_version.h"
#include "host/services.h"
#include "plugin/fix_class.h"
#include "plugin/module_builder.h"
#include "plugin/registry.h"

// Holds the latest version until REALPluginMain has asked the host. Later, the value decides the
// record layout and how EventHostSlot reads an event's slot.
int32_t CurrentREALControlVersion = kLatestControlVersion;
const char* gpartname = nullptr;

// PrepareForHost copies exactly this many bytes over the record, so the sizes must agree.
static_assert(sizeof(REALclassDefinition9) == offsetof(REALclassDefinition, reserved25),
              "the older record is words 0-24 of the current one");

// The first match wins, so the thresholds must stay in descending order. Whatever is below
// kHostVersion10 gets 9, the one result that leads to the older layout.
int32_t ChooseControlVersion(double v) {
  if (v >= kHostVersion13) return kLatestControlVersion;
  if (v >= kHostVersion12) return 12;
  if (v >= kHostVersion11) return 11;
  if (v >= kHostVersion10) return 10;
  return 9;
}

// The deferred bits are cleared in either case. kFlagConsoleDeferred alone becomes kFlagConsole on
// a host from kHostDeferredFlags on, and 0 on an older one. A second run changes nothing, as no
// deferred bit is left.
RBWord FoldConsoleFlags(RBWord flags, double v) {
  const RBWord deferred = kFlagConsoleDeferred | kFlagConsoleOnlyDeferred;
  if ((flags & deferred) && v >= kHostDeferredFlags) {
    if (flags & kFlagConsoleDeferred) flags |= kFlagConsole;
    if (flags & kFlagConsoleOnlyDeferred) flags |= kFlagConsoleOnly;
  }
  return flags & ~deferred;
}

static void FoldMethods(REALmethodDefinition* methods, RBInteger count, double v) {
  if (!methods) return;
  for (RBInteger i = 0; i < count; ++i) methods[i].flags = FoldConsoleFlags(methods[i].flags, v);
}

static void FoldProperties(REALproperty* properties, RBInteger count, double v) {
  if (!properties) return;
  for (RBInteger i = 0; i < count; ++i) properties[i].flags = FoldConsoleFlags(properties[i].flags, v);
}

// Must run before PrepareForHost: FixClass copies the flags as they are then, and afterwards, on
// version 9, the record's table pointers lead to entries of the older types, which these loops
// would misread.
void FixConsoleFlags(REALclassDefinition& record, double v) {
  record.flags = FoldConsoleFlags(record.flags, v);
  FoldMethods(record.methods, record.methodCount, v);
  FoldMethods(record.sharedMethods, record.sharedMethodCount, v);
  FoldProperties(record.properties, record.propertyCount, v);
  FoldProperties(record.sharedProperties, record.sharedPropertyCount, v);
}

namespace {

// Version 9 hosts read the older layout; the record itself is what they keep
// (and where they write the instance offset), so the older words go over it.
bool PrepareForHost(REALclassDefinition& record) {
  if (CurrentREALControlVersion > 9) {
    record.version = static_cast<RBWord>(CurrentREALControlVersion);
    return true;
  }
  REALclassDefinition9* older = FixClass(record);
  if (!older) return false;
  // The words after the older layout keep their values. The tables the record now points to live
  // on in permanent storage, so only the temporary record is freed.
  memcpy(&record, older, sizeof(REALclassDefinition9));
  free(older);
  return true;
}

void RegisterClass(REALclassDefinition& record) {
  // Rounds the instance size up to a multiple of 16: 40 becomes 48, and 48 stays. It comes before
  // PrepareForHost, because FixClass copies the size.
  record.dataSize = (record.dataSize + 15) & ~static_cast<RBInteger>(15);
  // A record that could not be prepared is not registered; the other classes still are.
  if (PrepareForHost(record)) PluginRegisterClass(&record);
}

bool ModulesWanted(double v) { return v >= kHostVersion11 && v < kHostNoModules; }

void RegisterFolderItemExtension(double v) {
  if (ModulesWanted(v)) {
    // When the module cannot be built, nothing is registered for the extension; it does not fall
    // back to the class extension below.
    if (REALmoduleDefinition* module = BuildExtensionModule(gFolderItemExtension))
      PluginRegisterModule(module);
    return;
  }
  if (PrepareForHost(gFolderItemExtension)) PluginRegisterClassExtension(&gFolderItemExtension);
}

void RegisterGlobalMethods(double v) {
  if (ModulesWanted(v)) {
    if (REALmoduleDefinition* module = BuildGlobalsModule(gGlobalMethods, kGlobalMethodCount))
      PluginRegisterModule(module);
    return;
  }
  // Outside the module range the host gets pointers into the static table itself, one method at a
  // time.
  for (int i = 0; i < kGlobalMethodCount; ++i) PluginRegisterMethod(&gGlobalMethods[i]);
}

}  // namespace

extern "C" PNGZUX_PLUGIN_EXPORT void REALPluginMain(REALResolver resolver) {
  // Stored before the first call to the host.
  gResolver = resolver;
  // The glue's order: the plugin's version before anything else is asked.
  RegisterPluginVersion(kLatestControlVersion);
  REALGetRBVersion(&rbversion_rbversion);
  const double v = rbversion_rbversion;
  CurrentREALControlVersion = ChooseControlVersion(v);
  // An older host reads an older layout, and is told so before any record.
  if (CurrentREALControlVersion != kLatestControlVersion) RegisterPluginVersion(CurrentREALControlVersion);
  gpartname = "PNG";

  // All flags are folded before the first registration, so no table is handed over or copied with
  // deferred bits.
  FixConsoleFlags(gPNGReaderClass, v);
  FixConsoleFlags(gPNGWriterClass, v);
  FixConsoleFlags(gPNGPictureClass, v);
  FixConsoleFlags(gFolderItemExtension, v);
  FoldMethods(gGlobalMethods, kGlobalMethodCount, v);

  RegisterClass(gPNGReaderClass);
  RegisterClass(gPNGWriterClass);
  RegisterClass(gPNGPictureClass);
  RegisterFolderItemExtension(v);
  RegisterGlobalMethods(v);
}
