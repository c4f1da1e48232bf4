// The FolderItem extension: opening a file as PNG and saving pictures to
// it. Each entry is named after its handle; the file comes first.
#include "oneshot/oneshot.h"
#include "plugin/picture_class.h"
#include "plugin/registry.h"
#include "plugin/table.h"

namespace {

namespace d = pngzux::folderitem;
using registry::ExtensionMethodEntry;

// With null data, NewPictureObject has the file as its only source. The result is nil when that
// does not load.
REALobject OpenAsPNG(REALfolderItem file, float gamma, bool allowDamaged) {
  return NewPictureObject(file, nullptr, gamma, allowDamaged);
}

// The null second argument is where the global methods pass a string to fill; here the file is the
// target. Interlace false and filter -1 are fixed, where SaveAsPNG5 takes both from the caller.
bool SaveAsPNG3(REALfolderItem file, REALpicture pic, float gamma) {
  return SaveWithOwnMask(pic, nullptr, file, gamma, false, -1);
}

// A mask given by the caller goes to SavePNG7 instead of SaveWithOwnMask. The file moves from
// first place to the place after the string slot.
bool SaveAsPNG4(REALfolderItem file, REALpicture pic, REALpicture mask, float gamma) {
  return SavePNG7(pic, mask, nullptr, file, gamma, false, -1);
}

bool SaveAsPNG5(REALfolderItem file, REALpicture pic, float gamma, bool interlace, RBInteger filter) {
  return SaveWithOwnMask(pic, nullptr, file, gamma, interlace, filter);
}

bool SaveAsPNG6(REALfolderItem file, REALpicture pic, REALpicture mask, float gamma, bool interlace,
                RBInteger filter) {
  return SavePNG7(pic, mask, nullptr, file, gamma, interlace, filter);
}

// The palette saves have no string slot: the file follows the color array directly.
bool Save8Bit4(REALfolderItem file, REALpicture pic, REALarrayColor colors, float gamma) {
  return Save8BitPNG7(pic, colors, file, gamma, false, -1);
}

// The alphas go along as an array of their own, right after the colors, so this form needs a
// different save function from Save8Bit4.
bool Save8BitAlpha5(REALfolderItem file, REALpicture pic, REALarrayColor colors, REALarrayInteger alphas,
                    float gamma) {
  return Save8BitPNGwithAlpha8(pic, colors, alphas, file, gamma, false, -1);
}

bool Save8Bit6(REALfolderItem file, REALpicture pic, REALarrayColor colors, float gamma, bool interlace,
               RBInteger filter) {
  return Save8BitPNG7(pic, colors, file, gamma, interlace, filter);
}

bool Save8BitAlpha7(REALfolderItem file, REALpicture pic, REALarrayColor colors, REALarrayInteger alphas,
                    float gamma, bool interlace, RBInteger filter) {
  return Save8BitPNGwithAlpha8(pic, colors, alphas, file, gamma, interlace, filter);
}

// Not const, because FixConsoleFlags rewrites the flags in place before registration. The file is
// the first parameter of each function because the extended object comes first, also in the module
// form, where AddClassParameter's rewriting puts "extends ref" in front of the other parameters.
REALmethodDefinition gMethods[] = {
    ExtensionMethodEntry(d::kOpenAsPNG, OpenAsPNG, kFlagConsole),
    ExtensionMethodEntry(d::kSaveAsPNG3, SaveAsPNG3, kFlagConsoleDeferred),
    ExtensionMethodEntry(d::kSaveAsPNG4, SaveAsPNG4, kFlagConsoleDeferred),
    ExtensionMethodEntry(d::kSaveAsPNG5, SaveAsPNG5, kFlagConsoleDeferred),
    ExtensionMethodEntry(d::kSaveAsPNG6, SaveAsPNG6, kFlagConsoleDeferred),
    ExtensionMethodEntry(d::kSave8Bit4, Save8Bit4, kFlagConsoleDeferred),
    ExtensionMethodEntry(d::kSave8BitAlpha5, Save8BitAlpha5, kFlagConsoleDeferred),
    ExtensionMethodEntry(d::kSave8Bit6, Save8Bit6, kFlagConsoleDeferred),
    ExtensionMethodEntry(d::kSave8BitAlpha7, Save8BitAlpha7, kFlagConsoleDeferred),
};

}  // namespace

// No instance data, constructor, properties, events or constants.
REALclassDefinition gFolderItemExtension = registry::ClassRecord({
    d::kClass,
    0,
    nullptr,
    nullptr,
    kFlagConsole,
    {},
    registry::Of(gMethods),
    {},
    {},
    {},
});
