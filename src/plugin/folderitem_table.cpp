// The FolderItem extension: opening a file as PNG and saving pictures to it.
#include "oneshot/functions.h"
#include "plugin/registry.h"
#include "plugin/table.h"

namespace {

namespace d = pngzux::folderitem;
using registry::ExtensionMethodEntry;

// The table is writable because FixConsoleFlags rewrites the flags in place before registration.
// Opening has the plain console flag; the save entries have the deferred one, which becomes
// kFlagConsole only on hosts from kHostDeferredFlags on. The same entries serve both routes:
// BuildExtensionModule copies them into a module, and other hosts get them through the class
// extension record.
REALmethodDefinition gFolderItemMethods[] = {
    ExtensionMethodEntry(d::kOpenAsPNG, OpenAsPNGZUX, kFlagConsole),
    ExtensionMethodEntry(d::kSaveAsPNG3, SaveAsPNGZUX3, kFlagConsoleDeferred),
    ExtensionMethodEntry(d::kSaveAsPNG4, SaveAsPNGZUX4, kFlagConsoleDeferred),
    ExtensionMethodEntry(d::kSaveAsPNG5, SaveAsPNGZUX5, kFlagConsoleDeferred),
    ExtensionMethodEntry(d::kSaveAsPNG6, SaveAsPNGZUX6, kFlagConsoleDeferred),
    ExtensionMethodEntry(d::kSave8Bit4, SaveAs8BitPNGZUX4, kFlagConsoleDeferred),
    ExtensionMethodEntry(d::kSave8BitAlpha5, SaveAs8BitPNGwithAlphaZUX5, kFlagConsoleDeferred),
    ExtensionMethodEntry(d::kSave8Bit6, SaveAs8BitPNGZUX6, kFlagConsoleDeferred),
    ExtensionMethodEntry(d::kSave8BitAlpha7, SaveAs8BitPNGwithAlphaZUX7, kFlagConsoleDeferred),
};

}  // namespace

// No instance data, constructor, properties, events or constants.
REALclassDefinition gFolderItemExtension = registry::ClassRecord({
    d::kClass, 0, nullptr, nullptr, kFlagConsole, {}, registry::Of(gFolderItemMethods), {}, {}, {},
});
