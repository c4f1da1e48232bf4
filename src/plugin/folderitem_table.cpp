// The FolderItem extension: opening a file as PNG and saving pictures to it.
#include "oneshot/functions.h"
#include "plugin/registry.h"
#include "plugin/table.h"

namespace {

namespace d = pngzux::folderitem;
using registry::MethodEntry;

REALmethodDefinition gFolderItemMethods[] = {
    MethodEntry(d::kOpenAsPNG, OpenAsPNGZUX, kFlagConsole),
    MethodEntry(d::kSaveAsPNG3, SaveAsPNGZUX3, kFlagConsoleDeferred),
    MethodEntry(d::kSaveAsPNG4, SaveAsPNGZUX4, kFlagConsoleDeferred),
    MethodEntry(d::kSaveAsPNG5, SaveAsPNGZUX5, kFlagConsoleDeferred),
    MethodEntry(d::kSaveAsPNG6, SaveAsPNGZUX6, kFlagConsoleDeferred),
    MethodEntry(d::kSave8Bit4, SaveAs8BitPNGZUX4, kFlagConsoleDeferred),
    MethodEntry(d::kSave8BitAlpha5, SaveAs8BitPNGwithAlphaZUX5, kFlagConsoleDeferred),
    MethodEntry(d::kSave8Bit6, SaveAs8BitPNGZUX6, kFlagConsoleDeferred),
    MethodEntry(d::kSave8BitAlpha7, SaveAs8BitPNGwithAlphaZUX7, kFlagConsoleDeferred),
};

}  // namespace

// No instance data, constructor, properties, events or constants.
REALclassDefinition gFolderItemExtension = registry::ClassRecord({
    d::kClass, 0, nullptr, nullptr, kFlagConsole, {}, registry::Of(gFolderItemMethods), {}, {}, {},
});
