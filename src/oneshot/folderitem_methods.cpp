// The FolderItem extension: opening a file as PNG and saving pictures to it.
#include <iterator>

#include "host/declarations.h"
#include "oneshot/functions.h"

namespace {

// Erases a function's signature for the table's untyped entry field. Nothing then checks a
// function against its declaration string, so a parameter changed in one must be changed in the
// other by hand.
template <typename F>
void* Entry(F function) {
  return reinterpret_cast<void*>(function);
}

// The declaration strings leave out the file: the item a method is called on arrives as the first
// argument of the entry function. Overloads share a declared name and differ in their parameters,
// with the gamma default on the short forms only. The number ending a save entry's name counts its
// arguments, file included, as in SaveAsPNGZUX4 (file, pic, mask, gamma).
REALmethodDefinition gFolderItemMethods[] = {
    {Entry(OpenAsPNGZUX), nullptr,
     "OpenAsPNGZUX(gamma as single = 0.0, AllowDamaged as Boolean = false) as PNGPictureZUX",
     kFlagConsole, 0, 0},
    {Entry(SaveAsPNGZUX3), nullptr, "SaveAsPNGZUX(pic as picture, gamma as single = 0.0) as boolean",
     kFlagConsoleDeferred, 0, 0},
    {Entry(SaveAsPNGZUX4), nullptr,
     "SaveAsPNGZUX(pic as picture, mask as picture, gamma as single = 0.0) as boolean",
     kFlagConsoleDeferred, 0, 0},
    {Entry(SaveAsPNGZUX5), nullptr,
     "SaveAsPNGZUX(pic as picture, gamma as single, Interlace as Boolean, FilterType as integer) "
     "as boolean",
     kFlagConsoleDeferred, 0, 0},
    {Entry(SaveAsPNGZUX6), nullptr,
     "SaveAsPNGZUX(pic as picture, mask as picture, gamma as single, Interlace as Boolean, "
     "FilterType as integer) as boolean",
     kFlagConsoleDeferred, 0, 0},
    {Entry(SaveAs8BitPNGZUX4), nullptr,
     "SaveAs8BitPNGZUX(pic as picture, colors() as color, gamma as single = 0.0) as boolean",
     kFlagConsoleDeferred, 0, 0},
    {Entry(SaveAs8BitPNGwithAlphaZUX5), nullptr,
     "SaveAs8BitAlphaPNGZUX(pic as picture, colors() as color, alphas() as integer, gamma as "
     "single = 0.0) as boolean",
     kFlagConsoleDeferred, 0, 0},
    {Entry(SaveAs8BitPNGZUX6), nullptr,
     "SaveAs8BitPNGZUX(pic as picture, colors() as color, gamma as single, Interlace as Boolean, "
     "FilterType as integer) as boolean",
     kFlagConsoleDeferred, 0, 0},
    {Entry(SaveAs8BitPNGwithAlphaZUX7), nullptr,
     "SaveAs8BitAlphaPNGZUX(pic as picture, colors() as color, alphas() as integer, gamma as "
     "single, Interlace as Boolean, FilterType as integer) as boolean",
     kFlagConsoleDeferred, 0, 0},
};

}  // namespace

// A positional initializer, so the values must keep the order of the record's fields; std::size
// keeps the method count right when a row is added.
REALclassDefinition gFolderItemExtension = {
    13,
    "Folderitem",
    0,
    0,        // no instance data of its own
    0,
    nullptr,
    nullptr,
    nullptr, 0,
    gFolderItemMethods, static_cast<RBInteger>(std::size(gFolderItemMethods)),
    nullptr, 0,
    0, 0, 0, 0, 0,
    nullptr, 0,
    kFlagConsole,
    nullptr, 0,
    nullptr, 0,
    0, 0, 0, 0,
};
